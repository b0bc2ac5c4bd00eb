/* The checks of modern_functions.c in the old form: no return types, K&R
 * parameters, no prototypes. */
#include "check.h"

int seen;

add3(a, b, c) int a, b, c; { return a + b + c; }
twice(v) int v; { return v * 2; }
bump(p) int *p; { *p = *p + 1; }
note() { seen = seen + 10; return; }
low_byte(v) int v; { return v & 255; }
/* Folds the low byte into -128..127 by hand: 200 becomes 200 - 256 = -56, while 100 stays as it
   is. */
as_signed(v) int v; { v = v & 255; if (v > 127) v = v - 256; return v; }
/* The mask clears the sign bit that >> keeps for a negative value, so half(-2) yields 0x7FFF,
   32767. */
half(v) int v; { return (v >> 1) & 0x7FFF; }
count_args() { return 0; }
tail(s, n) char *s; int n; { return s + n; }
sum_bytes(p, n) char *p; int n; {
	int s;
	s = 0;
	while (n-- > 0) s += *p++;
	return s;
}
first_word(p) int *p; { return *p; }
fact(n) int n; { return n <= 1 ? 1 : n * fact(n - 1); }
/* u adds 1000 when negative or above 30000: pick('A', 1, -25536) is 65 + 1 + 1000 = 1066, while
   pick('A', 1, 3) is 66. */
pick(c, i, u) char c; int i, u; { return c + i + ((u < 0 || u > 30000) ? 1000 : 0); }

main()
{
	int v;
	char *s;
	int words[3];
	setup_values();
	v = 41;
	/* 0 */
	check(add3(1, 2, 3) == 6);
	check(twice(seven) == 14);
	bump(&v);
	check(v == 42);
	note();
	note();
	check(seen == 20);
	/* 4 */
	check(low_byte(0x1234) == 0x34);
	check(low_byte(-1) == 255);
	check(as_signed(200) == -56);
	check(as_signed(100) == 100);
	/* 8 */
	check(half(-2) == 32767);
	check(count_args() == 0);
	s = tail("ABCDEF", 2);
	check(*s == 'C');
	check(sum_bytes("ABC", 3) == 198);
	/* 12 */
	words[0] = 0x1234;
	check(first_word(words) == 0x1234);
	check(fact(6) == 720);
	check(pick('A', 1, -25536) == 1066);
	check(pick('A', 1, 3) == 66);
	put_string("DONE", 20, 1);
}
