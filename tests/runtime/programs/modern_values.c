/* Values C requires of the newer forms: a local array whose list is shorter
 * than the array is zero in the rest, each time its declaration is reached;
 * x op= y has the type of x; sizeof is unsigned; *&a[k] keeps the element's
 * type; sizeof of a static local array, a typedef in a block, a subscript on
 * an element's address, on a sum with a pointer or on a call. */
#include "modern_check.h"

signed char gs[4];
unsigned int gu[3];
int gi[4];
char gbuf[6];
int calls;

/* leaves the stack below its caller full of non-zero bytes */
int spoil(void)
{
	int junk[24];
	int i;
	for (i = 0; i < 24; i++)
		junk[i] = 0x70D6 + i;
	return junk[5];
}

int rest_int(void)
{
	int a[6] = { 9, 1 };
	return a[2] + a[3] + a[4] + a[5] + (a[0] == 9) + (a[1] == 1) * 2;
}

int rest_uchar(void)
{
	unsigned char b[6] = { 1 };
	return b[1] + b[2] + b[3] + b[4] + b[5] + b[0] * 10;
}

int rest_string(void)
{
	char s[8] = "HI";
	signed char t[5] = { -1, -2 };
	return s[2] + s[3] + s[7] + t[2] + t[3] + t[4] + (s[1] == 'I') * 100 + (t[1] == -2) * 1000;
}

/* a block entered again starts its array afresh */
int rest_loop(void)
{
	int sum = 0, i;
	for (i = 0; i < 3; i++) {
		int a[4] = { 1 };
		sum += a[0] * 10 + a[1] + a[2] + a[3];
		a[1] = 5; a[2] = 6; a[3] = 7;
	}
	return sum;
}

/* the old form of function, the same element forms */
char ob[4];
old_elem(n) int n; {
	ob[0] = 7; ob[1] = 200; ob[2] = 8;
	return *&ob[n] + *(&ob[0] + n) + *(&ob[n] + 1);
}

int *gi_at(int k) { calls++; return &gi[k]; }
char *gbuf_at(void) { calls++; return gbuf; }

int static_size(void)
{
	static int tab[5];
	static char bytes[7] = "ABC";
	return sizeof tab * 100 + sizeof bytes * 10 + sizeof bytes[0];
}

int typedef_one(void)
{
	typedef int T;
	T x = 300;
	return x;
}

int typedef_two(void)
{
	typedef unsigned char T;
	T x = 300;
	return x + sizeof(T);
}

int main(void)
{
	int x, n;
	signed char c;
	unsigned char uc;
	char lc[4];
	int la[3];
	unsigned int u;
	int *ip;
	char *cp;
	enum { FOLDED = sizeof(char) - 2 > 0 };
	setup_values();

	/* 0: list shorter than the array, after the stack was used */
	spoil();
	check(rest_int() == 3);
	spoil();
	check(rest_uchar() == 10);
	spoil();
	check(rest_string() == 1100);
	spoil();
	check(rest_loop() == 30);

	/* 4: the value of x op= y is of x's type */
	x = 5;
	check((x ^= 0x3E8u) / -7 == -143);
	x = -100;
	check((x += 1u) / 7 == -14 && x == -99);
	c = -5;
	check((c += 1u) < 0 && c == -4);
	uc = 5;
	check((uc += 1u) - 300 < 0 && uc == 6);
	x = 0;
	check((x -= 1u) < 0);
	la[1] = 5;
	check((la[1] ^= 0x3E8u) / -7 == -143);
	x = -100;
	check((x /= 2u) == 32718);
	uc = 5;
	check((uc -= 10) == 251 && !((uc -= 10) < 0));
	/* 12 */
	c = 100;
	check((c *= 2u) == -56);
	x = -8;
	check((x >>= 1) == -4 && (x <<= 1u) / 2 == -4);
	u = 5;
	check((u += -1) == 4 && (u -= 5) > 0);
	gi[2] = -100;
	check((gi[2] += 1u) / 7 == -14);

	/* 16: sizeof is unsigned */
	check(sizeof(char) - 2 > 0);
	check(sizeof(int) - 3 == 65535u);
	check((sizeof x - 4) / 2 == 32767);
	check((int)sizeof(char) - 2 < 0);
	/* 20 */
	n = -1;
	check(sizeof(int) > n == 0);
	check(-sizeof(int) == 65534u);
	check(FOLDED == 1 && (sizeof(char) - 2 > 0) == FOLDED);
	check((sizeof(char) - 2) % 1000 == 535);

	/* 24: *&a[k] and *(&a[k] + n) have the element's type */
	lc[0] = 7; lc[1] = 200; lc[2] = 8; lc[3] = 9;
	check(*&lc[1] == 200);
	check(*(&lc[0] + 1) == 200);
	gs[0] = 1; gs[1] = -56; gs[2] = 3;
	check(*&gs[1] == -56 && *(&gs[0] + 1) < 0);
	gu[0] = 0; gu[1] = 40000u; gu[2] = 1;
	check(*&gu[1] / 2 == 20000 && *(&gu[2] - 1) > 1);
	/* 28 */
	n = 1;
	check(*(&lc[n] + 1) == 8 && *&lc[n + 1] == 8);
	*&lc[3] = 300;
	check(lc[3] == 44 && lc[2] == 8);
	*(&gs[1] + 1) = 200;
	check(gs[2] == -56 && gs[3] == 0);
	check(*&gu[n] > 30000u && (*&gu[n] >> 15) == 1);

	/* 32: sizeof of a static local array; a typedef of a block */
	check(static_size() == 1071);
	check(typedef_one() == 300 && typedef_two() == 45);
	/* 34: a subscript on an element's address, on a call's result */
	gi[0] = 10; gi[1] = 11; gi[2] = 12; gi[3] = 13;
	check((&gi[1])[1] == 12 && (&gi[1])[-1] == 10);
	la[0] = 1; la[1] = 2; la[2] = 3;
	check((&la[1])[1] == 3 && (&lc[1])[1] == 8);
	/* 36 */
	calls = 0;
	check(gi_at(1)[2] == 13 && gi_at(0)[1] == 11 && calls == 2);
	gbuf[1] = 250;
	check(gbuf_at()[1] == 250 && calls == 3);
	(&gi[0])[3] = 99;
	gi_at(2)[0] = 77;
	check(gi[3] == 99 && gi[2] == 77);
	(&lc[0])[1] = 260;
	check(lc[1] == 4);
	/* 40 */
	check(old_elem(1) == 408);
	ip = &gi[0];
	cp = lc;
	check((ip + 1)[0] == 11 && (ip + 2)[1] == 99 && (cp + 2)[1] == 44);

	put_string("DONE", 20, 1);
	for (;;) ;
}
