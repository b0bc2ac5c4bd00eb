/* Enough code for several banks: calls between functions in different banks go
 * through trampolines, and every result comes back whole. */
#include "check.h"

/* Twelve lines of one shape, each adding a multiple of a, subtracting b divided by a growing
   constant, and adding a modulo another growing constant; expect computes the same sum in a loop. */
f0(a, b) int a, b; {
	int t, k;
	t = 0;
	/* The first term, k = 0 in expect: with a = 7 and b = 5 it adds 7 - 2 + 1 = 6. */
	t = t + (a * 1) - (b / 2) + (a % 3);
	/* With a = 7 and b = 5 this adds 14 - 1 + 3 = 16, so t is 22. */
	t = t + (a * 2) - (b / 3) + (a % 4);
	/* Adds 21 - 1 + 2 = 22, so t is 44 for the same arguments. */
	t = t + (a * 3) - (b / 4) + (a % 5);
	/* Adds 28 - 1 + 1 = 28, so t is 72; 5 / 5 is the last division by a constant that gives 1. */
	t = t + (a * 4) - (b / 5) + (a % 6);
	/* For b = 5, b / 6 and every later division are 0, and 7 % 7 is 0, so this adds only 35 and t
	   is 107. */
	t = t + (a * 5) - (b / 6) + (a % 7);
	/* With a = 7, every remainder from a % 8 on is 7, since a is below each divisor. */
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	/* For a = 7 and b = 5 the twelve terms total 546 - 5 + 56 = 597; the trailing + 0 matches the
	   + i in expect. */
	return t + 0;
}

/* Same twelve terms as f0; only the constant added at the end differs, so a result returned from
   the wrong function is off by the difference in constants. */
f1(a, b) int a, b; {
	int t, k;
	t = 0;
	/* Every multiplier, divisor and modulus in these bodies is a constant, so each call performs
	   twelve multiplications, divisions and remainders by different constants. */
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	/* Returns the sum plus 1; main compares it with expect(1, seven + 1, 5). */
	return t + 1;
}

/* Another copy of the body, ending in + 2. */
f2(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 2;
}

/* Another copy of the body, ending in + 3. */
f3(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 3;
}

/* Another copy of the body, ending in + 4. */
f4(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 4;
}

/* Same body as the others, but f5 also calls f6 before returning. */
f5(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	/* f6(a, 0) * 0 adds nothing to the value, but f6 must run and return here before f5 adds 5, so
	   a call made from inside one of these functions is exercised. */
	return t + f6(a, 0) * 0 + 5;
}

/* Also called from f5 with b = 0, where each b / n term is 0 and t is just the sum of the products
   and remainders. */
f6(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 6;
}

/* f7 through f10 are plain copies with end constants 7 to 10 and no calls inside them. */
f7(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 7;
}

f8(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 8;
}

f9(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 9;
}

/* The last plain copy before the second nested call; it ends in + 10. */
f10(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 10;
}

/* Like f5: this body is followed by a call to f12 whose value is discarded. */
f11(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	/* Same pattern as f5's return: f12 is called with b = 0 and its value multiplied by 0, leaving
	   t + 11. */
	return t + f12(a, 0) * 0 + 11;
}

/* Reached from f11's nested call and, in main, also directly and through fp with b = 2. */
f12(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 12;
}

f13(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 13;
}

f14(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 14;
}

f15(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 15;
}

f16(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 16;
}

/* Third of the nested callers: f17 calls f18 in the same way that f5 calls f6 and f11 calls f12. */
f17(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	/* f18's value is multiplied away, so the result depends only on t and 17, while the call must
	   still return here. */
	return t + f18(a, 0) * 0 + 17;
}

/* Reached both from f17 and directly from main. */
f18(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 18;
}

f19(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 19;
}

f20(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 20;
}

f21(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 21;
}

f22(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 22;
}

/* The last of the series; main calls it both by name and through fp. */
f23(a, b) int a, b; {
	int t, k;
	t = 0;
	t = t + (a * 1) - (b / 2) + (a % 3);
	t = t + (a * 2) - (b / 3) + (a % 4);
	t = t + (a * 3) - (b / 4) + (a % 5);
	t = t + (a * 4) - (b / 5) + (a % 6);
	t = t + (a * 5) - (b / 6) + (a % 7);
	t = t + (a * 6) - (b / 7) + (a % 8);
	t = t + (a * 7) - (b / 8) + (a % 9);
	t = t + (a * 8) - (b / 9) + (a % 10);
	t = t + (a * 9) - (b / 10) + (a % 11);
	t = t + (a * 10) - (b / 11) + (a % 12);
	t = t + (a * 11) - (b / 12) + (a % 13);
	t = t + (a * 12) - (b / 13) + (a % 14);
	return t + 23;
}

/* What f(a, b) returns, worked out the long way. */
expect(i, a, b) int i, a, b; {
	int t, k;
	t = 0;
	/* k runs from 0 to 11, so the multiplier is k + 1 (1 to 12), the divisor k + 2 (2 to 13) and
	   the modulus k + 3 (3 to 14), matching the twelve unrolled lines, except that here the
	   divisor and modulus are variables, not constants. */
	for (k = 0; k < 12; k++) t = t + a * (k + 1) - b / (k + 2) + a % (k + 3);
	/* i is the constant each f_i adds at its end, so expect(5, ...) stands for f5. */
	return t + i;
}

/* A plain int holding a function value; the last three checks call through it. */
int fp;

main() {
	/* Runs before the first check, as in the other runtime programs that use check.h. */
	setup_values();
	/* Shows the program's name at the top; DONE at column 20 is written only after all the checks
	   below have run. */
	put_string("BANKS", 1, 1);
	/* Each f_i gets its own a = seven + i and b = 5, and its result is compared with expect for
	   the same i and arguments. */
	check(f0(seven + 0, 5) == expect(0, seven + 0, 5));
	check(f1(seven + 1, 5) == expect(1, seven + 1, 5));
	check(f2(seven + 2, 5) == expect(2, seven + 2, 5));
	check(f3(seven + 3, 5) == expect(3, seven + 3, 5));
	check(f4(seven + 4, 5) == expect(4, seven + 4, 5));
	check(f5(seven + 5, 5) == expect(5, seven + 5, 5));
	/* f5 has already called f6 from inside itself; this check calls f6 directly. */
	check(f6(seven + 6, 5) == expect(6, seven + 6, 5));
	check(f7(seven + 7, 5) == expect(7, seven + 7, 5));
	check(f8(seven + 8, 5) == expect(8, seven + 8, 5));
	check(f9(seven + 9, 5) == expect(9, seven + 9, 5));
	check(f10(seven + 10, 5) == expect(10, seven + 10, 5));
	/* f11's result here also depends on its nested call to f12 returning to it. */
	check(f11(seven + 11, 5) == expect(11, seven + 11, 5));
	check(f12(seven + 12, 5) == expect(12, seven + 12, 5));
	check(f13(seven + 13, 5) == expect(13, seven + 13, 5));
	check(f14(seven + 14, 5) == expect(14, seven + 14, 5));
	check(f15(seven + 15, 5) == expect(15, seven + 15, 5));
	check(f16(seven + 16, 5) == expect(16, seven + 16, 5));
	/* The third nested caller; f18 is checked on its own on the next line. */
	check(f17(seven + 17, 5) == expect(17, seven + 17, 5));
	check(f18(seven + 18, 5) == expect(18, seven + 18, 5));
	check(f19(seven + 19, 5) == expect(19, seven + 19, 5));
	check(f20(seven + 20, 5) == expect(20, seven + 20, 5));
	check(f21(seven + 21, 5) == expect(21, seven + 21, 5));
	check(f22(seven + 22, 5) == expect(22, seven + 22, 5));
	check(f23(seven + 23, 5) == expect(23, seven + 23, 5));
	/* function values reach functions in other banks */
	fp = f0;
	/* fp holds f0, so this call goes through a function value instead of a direct name. */
	check(fp(seven, 5) == expect(0, seven, 5));
	fp = f23;
	/* The last function of the series, reached through fp. */
	check(fp(seven, 5) == expect(23, seven, 5));
	fp = f12;
	/* b = 2 changes the sum: 2 / 2 is 1 and 2 / n is 0 for n from 3 to 13, so only the first term
	   loses 1. */
	check(fp(seven, 2) == expect(12, seven, 2));
	/* Reached only after every check above has been evaluated. */
	put_string("DONE", 20, 1);
}
