/* #define with parameters next to the functions the old dialect writes
 * instead: arguments that are expressions, calls inside arguments, macros
 * inside macros, # and ##, and lines far longer than the old limit. */
#include "modern_check.h"

#define SQUARE(x) ((x) * (x))
#define MAX(a, b) ((a) > (b) ? (a) : (b))
#define MIN(a,b) ((a) < (b) ? (a) : (b))
#define CLAMP(v, lo, hi) MIN(MAX(v, lo), hi)
#define TWICE(f, x) f(f(x))
#define ZERO() 0
#define LIMIT 100
#define ADD3(a, b, c) (a + b + c)
#define STR(x) #x
#define XSTR(x) STR(x)
#define CAT(a, b) a ## b
#define XCAT(a, b) CAT(a, b)
#define FIELD(n) value_ ## n
#define BYTE(v, i) (((v) >> ((i) * 8)) & 255)
#define ID(x) x
#define APPLY(m, v) m(v)
#define SWAP(a, b) { int t_; t_ = a; a = b; b = t_; }

int value_1, value_2, calls;

square(x) int x; { return x * x; }
max(a, b) int a, b; { return a > b ? a : b; }
min(a, b) int a, b; { return a < b ? a : b; }
clamp(v, lo, hi) int v, lo, hi; { return min(max(v, lo), hi); }
next() { calls++; return calls; }
slen(s) char *s; { int n; n = 0; while (*s++) n++; return n; }
seq(a, b) char *a, *b; {
	while (*a && *a == *b) { a++; b++; }
	return *a == *b;
}

main() {
	int i, x, y, lo, hi;
	int MAX;
	setup_values();
	/* 0: the macros against the functions */
	for (i = -5; i < 120; i += 7) {
		if (SQUARE(i) != square(i)) break;
		if (MAX(i, seven) != max(i, seven)) break;
		if (CLAMP(i, 0, LIMIT) != clamp(i, 0, 100)) break;
	}
	check(i >= 120);
	/* 1: arguments that are expressions, with commas inside parentheses */
	check(SQUARE(seven + 1) == 64);
	check(MAX(square(3), min(20, 4)) == 9);
	check(ADD3(max(1, 2), (3, 4), seven) == 13);
	check(MIN(seven, ")"[0]) == 7);
	/* 4: a macro in an argument and in a body */
	check(TWICE(square, 3) == 81 && TWICE(-, seven) == 7);
	check(SQUARE(MAX(2, 3)) == 9);
	check(APPLY(square, mthree) == 9);
	check(ZERO() == 0 && ID(ID(5)) == 5);
	/* 8: arguments are evaluated as often as the body names them */
	calls = 0;
	x = SQUARE(next());
	check(calls == 2 && x == 2);
	/* 9: # and ## */
	check(slen(STR(hello)) == 5 && seq(STR(a + b), "a + b"));
	check(seq(STR("q"), "\"q\"") && seq(XSTR(LIMIT), "100") && seq(STR(LIMIT), "LIMIT"));
	check(XCAT(1, 2) == 12 && CAT(0x, 1F) == 31);
	FIELD(1) = 11;
	FIELD(2) = FIELD(1) + 1;
	check(value_1 == 11 && value_2 == 12);
	check(BYTE(0x1234, 0) == 0x34 && BYTE(0x1234, 1) == 0x12);
	/* 14: a name that is a macro with parameters, without "(": no call */
	MAX = 3;
	check(MAX + 1 == 4 && MAX(seven, 2) == 7);
	/* 15: a block as the body */
	x = 1;
	y = 2;
	SWAP(x, y)
	check(x == 2 && y == 1);
	/* 16: lines far longer than the old limit, also after expansion */
	lo = 0; hi = 50;
	x = CLAMP(SQUARE(seven) + SQUARE(seven) - SQUARE(seven), lo, hi) + CLAMP(CLAMP(1000, lo, hi), lo, hi) + MAX(MAX(MAX(1, 2), MAX(3, 4)), MAX(MAX(5, 6), MAX(7, 8))) + MIN(1, 2);
	check(x == 49 + 50 + 8 + 1);
	put_string("DONE", 20, 1);
	for (;;) ;
}
