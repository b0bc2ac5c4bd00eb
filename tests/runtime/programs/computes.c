/* Results the compiler once got wrong: the value of each must be what C says. */
#include "check.h"

char c, buf[4];
int g, arr[8];
int *p, *q;
const int oct[] = { 010, 017, 0, 0x10, 7 };
const char octc[] = { 0377, 012 };

twice(x) int x; { return x + x; }

main() {
	int a, b, i, k;
	char lc;
	int la[8];
	int *lp;

	setup_values();
	put_string("COMPUTES", 1, 1);
	a = seven; b = zero;
	/* 0: labels made inside a fastcall argument stay with its code */
	poke(&g, a && b); check(g == 0);
	poke(&g, a || b); check(g == 1);
	i = 3; poke(&g, i < 16 ? 0x1F : 0); check(g == 0x1F);
	poke(&g, (a ? 2 : 3) + (b ? 1 : 40)); check(g == 42);
	g = 0; pokew(&g, (a && b) ? 1 : (a || b) ? 0x1234 : 3); check(g == 0x1234);
	/* these hang the console when the labels stay behind */
	put_number(a > 1 ? 5 : 6, 1, 0, 3);
	put_number(twice(a ? 1 : 2) + (b || a) + (b && a), 3, 2, 3);
	put_string(a ? "YES" : "NO", 6, 3);
	check(1);
	/* 6: a store to a char has the char's value */
	i = c = 300; check(i == 44); check(c == 44);
	c = 100; check((c += 200) == 44);
	c = 255; check(++c == 0);
	c = 0; check(--c == 255);
	lc = 255; check(++lc == 0); check(lc == 0);
	buf[1] = 0; check((buf[1] -= 1) == 255);
	i = lc = 511; check(i == 255);
	c = 255; c++; check(c == 0);
	c = 255; check(c++ == 255);
	/* 17: ?: nests to the right */
	a = 1; k = 1;
	check((a ? 0 : k ? 5 : 6) == 0);
	i = a ? b ? 1 : 2 : 3; check(i == 2);
	a = 0; check((a ? 0 : k ? 5 : 6) == 5);
	k = 0; check((a ? 0 : k ? 5 : 6) == 6);
	/* 21: &a[k] is a pointer */
	p = &arr[5]; check(p - &arr[1] == 4);
	check(&arr[5] - arr == 5);
	p = &arr[2] + 1; check(p - arr == 3);
	lp = &la[6]; check(lp - &la[2] == 4);
	*(&arr[3] + 1) = 77; check(arr[4] == 77);
	/* 26: comparisons, !, &&, || and ?: on pointers give numbers */
	p = &arr[1]; q = &arr[3];
	check((p <= q) + 1 == 2);
	check((p == q) + 1 == 1);
	check((p < q) * 5 + 1 == 6);
	check((p ? 1 : 2) + 1 == 2);
	check(!p + 1 == 1);
	check((p && 1) + 1 == 2);
	check((p || 0) + 1 == 2);
	check(*((a ? p : q) + 1) == arr[4]);
	/* 34: octal in const tables */
	check(oct[0] == 8); check(oct[1] == 15); check(oct[3] == 16); check(oct[4] == 7);
	check(octc[0] == 255); check(octc[1] == 10);
	put_string("DONE", 20, 1);
	for (;;) ;
}
