/* 32-bit and BCD numbers: a table of operands whose results were worked out
 * on the host (long_cases.h), each operand form that a 32-bit argument can
 * take, and scores at their digit limits. */
#include "check.h"
#include "long_cases.h"

int x[2], y[2];
int *p, *q;
int v;
char cv;
char score[8], other[8];

same(r, lo, hi) int *r; int lo, hi; { return r[0] == lo && r[1] == hi; }

/* The BAT value of character c as put_* writes it. */
chr(c) int c; { return font_base + c; }

bat(x, y) int x, y; { return vram[y * 64 + x]; }

bytes(s, a, b, c, d) char *s; int a, b, c, d; {
	return s[0] == a && s[1] == b && s[2] == c && s[3] == d;
}

main() {
	int i, ok;

	setup_values();
	put_string("LONG", 1, 1);
	/* 0-11: one block per case, all six functions */
	for (i = 0; i < NCASES; i++) {
		p = cases + i * CASE_WORDS;
		q = p + 2;
		mov32(x, p);
		add32(x, q);
		ok = same(x, p[4], p[5]);
		mov32(x, p);
		sub32(x, q);
		ok = ok && same(x, p[6], p[7]);
		mov32(x, p);
		mul32(x, q);
		ok = ok && same(x, p[8], p[9]);
		mov32(x, p);
		div32(x, q);
		ok = ok && same(x, p[10], p[11]);
		mov32(x, p);
		ok = ok && cmp32(x, q) == p[12];
		check(ok);
	}
	/* 12: constants, also negative and the whole 16-bit range */
	mov32(x, 5);
	ok = same(x, 5, 0);
	add32(x, 65535);
	ok = ok && same(x, 4, 1);
	sub32(x, 6);
	ok = ok && same(x, -2, 0);
	mul32(x, 3);
	ok = ok && same(x, -6, 2);
	div32(x, 2);
	ok = ok && same(x, 0x7FFD, 1) && cmp32(x, 2) == 1;
	check(ok);
	/* 13: int and char variables: taken without sign */
	v = -1;
	cv = 200;
	mov32(x, v);
	ok = same(x, -1, 0);
	add32(x, cv);
	ok = ok && same(x, 199, 1);
	mov32(x, cv);
	ok = ok && same(x, 200, 0) && cmp32(x, cv) == 0 && cmp32(x, v) == -1;
	check(ok);
	/* 14: arrays and pointers */
	y[0] = 10;
	y[1] = 1;
	mov32(x, y);
	add32(x, y);
	ok = same(x, 20, 2);
	mov32(x, cases);
	ok = ok && same(x, -1, 0);
	p = y;
	sub32(x, p);
	ok = ok && same(x, -11, -1);
	check(ok);
	/* 15: com32 and cmp32 near the sign */
	x[0] = 0x1234;
	x[1] = 0x8000;
	com32(x);
	ok = same(x, ~0x1234, 0x7FFF);
	y[0] = 0;
	y[1] = 0x8000;
	ok = ok && cmp32(x, y) == 1 && cmp32(y, x) == -1 && cmp32(y, y) == 0;
	check(ok);
	/* 16: BCD: init, set, add with carries through every byte */
	bcd_init(score, 6);
	ok = bytes(score, 6, 0, 0, 0);
	bcd_set(score, 12345);
	ok = ok && bytes(score, 6, 0x01, 0x23, 0x45);
	bcd_add(score, 43655);
	ok = ok && bytes(score, 6, 0x05, 0x60, 0x00);
	bcd_add(score, 44000);
	ok = ok && bytes(score, 6, 0x10, 0x00, 0x00);
	bcd_add(score, 65535);
	ok = ok && bytes(score, 6, 0x16, 0x55, 0x35);
	check(ok);
	/* 17: a sum too large stops at all nines; an odd digit count too */
	bcd_set(score, 0);
	for (i = 0; i < 16; i++) bcd_add(score, 65535);
	ok = bytes(score, 6, 0x99, 0x99, 0x99);
	bcd_init(other, 5);
	bcd_set(other, 65535);
	ok = ok && bytes(other, 5, 0x06, 0x55, 0x35);
	bcd_add(other, 34463);
	ok = ok && bytes(other, 5, 0x09, 0x99, 0x98);
	bcd_add(other, 1);
	bcd_add(other, 1);
	ok = ok && bytes(other, 5, 0x09, 0x99, 0x99);
	bcd_set(other, 1);
	bcd_add(other, 65535);
	bcd_add(other, 65535);
	ok = ok && bytes(other, 5, 0x09, 0x99, 0x99);
	check(ok);
	/* 18: bcd_mov keeps the destination's size */
	bcd_set(score, 54321);
	bcd_init(other, 2);
	bcd_mov(other, score);
	ok = other[0] == 2 && other[1] == 0x21;
	bcd_init(other, 8);
	bcd_mov(other, score);
	ok = ok && other[0] == 8 && other[1] == 0 && other[2] == 0x05 && other[3] == 0x43 && other[4] == 0x21;
	bcd_init(other, 3);
	bcd_mov(other, score);
	ok = ok && other[0] == 3 && other[1] == 0x03 && other[2] == 0x21;
	check(ok);
	/* 19: printing, leading zeros included */
	put_bcd(score, 2, 22);
	ok = bat(2, 22) == chr('0') && bat(3, 22) == chr('5') && bat(7, 22) == chr('1');
	put_bcd(other, 10, 22);
	ok = ok && bat(10, 22) == chr('3') && bat(12, 22) == chr('1') && bat(13, 22) == chr(' ');
	check(ok);
	put_string("DONE", 20, 1);
}
