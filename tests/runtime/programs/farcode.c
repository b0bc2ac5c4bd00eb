/* Code far past the first banks: a switch in the last function, reached after
 * many big ones, must find its case table in its own bank. */
#include "check.h"

/* Each STEP adds a fixed run of arithmetic to t; repeated 19 times in each of the 24 fillers, it
   only serves to make the code large enough to push pick far past the first banks. */
#define STEP t = t + (a * 3) - (b / 5) + (a % 7); t = t ^ (b << 2); t = t - (a >> 1); t = t + b;

/* t starts from the filler's own number so that no two bodies are alike; the result depends only
   on a and b, which main relies on when it compares two calls. */
fill0(a, b) int a, b; {
	int t;
	t = 0;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill1(a, b) int a, b; {
	int t;
	t = 1;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill2(a, b) int a, b; {
	int t;
	t = 2;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill3(a, b) int a, b; {
	int t;
	t = 3;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill4(a, b) int a, b; {
	int t;
	t = 4;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill5(a, b) int a, b; {
	int t;
	t = 5;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill6(a, b) int a, b; {
	int t;
	t = 6;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill7(a, b) int a, b; {
	int t;
	t = 7;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill8(a, b) int a, b; {
	int t;
	t = 8;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill9(a, b) int a, b; {
	int t;
	t = 9;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill10(a, b) int a, b; {
	int t;
	t = 10;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill11(a, b) int a, b; {
	int t;
	t = 11;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill12(a, b) int a, b; {
	int t;
	t = 12;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill13(a, b) int a, b; {
	int t;
	t = 13;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill14(a, b) int a, b; {
	int t;
	t = 14;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill15(a, b) int a, b; {
	int t;
	t = 15;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill16(a, b) int a, b; {
	int t;
	t = 16;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill17(a, b) int a, b; {
	int t;
	t = 17;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill18(a, b) int a, b; {
	int t;
	t = 18;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill19(a, b) int a, b; {
	int t;
	t = 19;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill20(a, b) int a, b; {
	int t;
	t = 20;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill21(a, b) int a, b; {
	int t;
	t = 21;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill22(a, b) int a, b; {
	int t;
	t = 22;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

fill23(a, b) int a, b; {
	int t;
	t = 23;
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	STEP
	return t;
}

/* The switch needs a case table, and this function comes after all 24 fillers, so the table must
   be found in this function's own bank. */
pick(x) int x; {
	int r;
	r = 0;
	switch (x) {
	case 1: r = 10; break;
	/* No break here: case 2 falls into case 3, so pick(2) gives 20 + 30 = 50. */
	case 2: r = 20;
	case 3: r = r + 30; break;
	/* A negative case value must match as well, so pick(-4) gives 40. */
	case -4: r = 40; break;
	/* Any other value ends here: seven is 7, which matches no case and gives 99. */
	default: r = 99;
	}
	return r;
}

main() {
	int i, s;
	setup_values();
	put_string("FAR CODE", 1, 1);
	check(pick(1) == 10);
	check(pick(2) == 50);
	check(pick(3) == 30);
	check(pick(-4) == 40);
	/* seven is set at run time by setup_values, so the compiler cannot work this switch out ahead
	   of time. */
	check(pick(seven) == 99);
	s = 0;
	/* i runs from 0 to 23, and 12 of those values are odd, so s ends at 12. */
	for (i = 0; i < 24; i++) s = s + (i & 1);
	check(s == 12);
	/* The first filler is called once with globals set at run time and once with literals of the
	   same values; both calls must give the same result. */
	check(fill0(seven, mthree) == fill0(7, -3));
	/* This only checks that a call into the last filler returns and gives the same value twice. */
	check(fill23(2, 3) == fill23(2, 3));
#ifdef FAR_VALUE
	/* a function this far has no 16-bit value: the build is refused */
	s = pick;
	/* s holds pick's value and is called through it; per the comment above, a build with FAR_VALUE
	   is refused, so this line is never built into a program. */
	check(s(1) == 10);
#endif
	put_string("DONE", 20, 1);
	/* The loop never ends, which keeps the check blocks and DONE on the screen. */
	for (;;) ;
}
