/* The library's fast paths for what keldra's text calls: comparisons at the
 * edges of the signed and unsigned orders, shifts by counts around a byte,
 * multiplications where either operand is the small one, divisions of a byte
 * and of a word, and pushes and releases that take the software stack across
 * pages. One block per row of each table. Built with check.h beside it. */
#include "check.h"

/* left, right, and the answers of <, <=, >, >=, ==, != (signed) and <, <=, >, >=
 * (unsigned) as bits 0 to 9 */
int cmp_l[] = { -32768, 32767, 0, -1, 256, 255, 4660, -2, 1, -32768, 256, 5 };
int cmp_r[] = { 1, -1, -1, 0, 255, 256, 4660, -2, 256, 32767, -256, 5 };
int cmp_bits[] = { 803, 236, 236, 803, 812, 227, 666, 666, 227, 803, 236, 666 };

/* count, then x << count, x >> count (signed) and (unsigned)x >> count of x = 0x8421 */
int sh_n[] = { 0, 1, 7, 8, 9, 15, 16, 17 };
int sh_l[] = { 0x8421, 0x0842, 0x1080, 0x2100, 0x4200, 0x8000, 0, 0 };
int sh_r[] = { 0x8421, 0xC210, 0xFF08, 0xFF84, 0xFFC2, 0xFFFF, 0xFFFF, 0xFFFF };
int sh_u[] = { 0x8421, 0x4210, 0x0108, 0x0084, 0x0042, 0x0001, 0, 0 };

int mul_a[] = { 3, -3, 7, 300, -1, 4660, 16, 255, 256, -32768, 0, 12345, 257, -7 };
int mul_b[] = { 5, 7, -3, 200, -1, 16, 4660, 255, 3, 3, 12345, 0, 257, -300 };
int mul_p[] = { 0xF, 0xFFEB, 0xFFEB, 0xEA60, 1, 0x2340, 0x2340, 0xFE01, 0x300, 0x8000, 0, 0, 0x201, 0x834 };

unsigned udiv_a[] = { 200, 255, 1000, 65535u, 7, 0, 255, 256, 40000u };
unsigned udiv_b[] = { 7, 16, 7, 10, 200, 5, 1, 255, 3 };
unsigned udiv_q[] = { 28, 15, 142, 6553, 0, 0, 255, 1, 13333 };
unsigned udiv_r[] = { 4, 15, 6, 5, 7, 0, 0, 1, 1 };

int sdiv_a[] = { -200, 200, -200, 100, -5, -32767 };
int sdiv_b[] = { 7, -7, -7, 7, 10, 2 };
int sdiv_q[] = { -28, -28, 28, 14, 0, -16383 };
int sdiv_r[] = { -4, 4, -4, 2, -5, -1 };

cmp_mask(a, b) int a, b; {
	unsigned ua, ub;
	int m;
	ua = a;
	ub = b;
	m = 0;
	if (a < b) m = m | 1;
	if (a <= b) m = m | 2;
	if (a > b) m = m | 4;
	if (a >= b) m = m | 8;
	if (a == b) m = m | 16;
	if (a != b) m = m | 32;
	if (ua < ub) m = m | 64;
	if (ua <= ub) m = m | 128;
	if (ua > ub) m = m | 256;
	if (ua >= ub) m = m | 512;
	return m;
}

/* Each level pushes its arguments and holds 20 bytes of locals: sixty levels
 * cross pages of the software stack on the way down and back. */
deep(n, a) int n, a; {
	char pad[20];
	int r;
	pad[0] = n;
	pad[19] = a;
	if (n == 0)
		return a;
	r = deep(n - 1, a + 1);
	return r + pad[0] - pad[19] + a;
}

/* No locals: only pushes and releases move the stack. */
chain(n) int n; {
	if (n == 0)
		return 0;
	return n + chain(n - 1);
}

main() {
	int i, x, v;
	unsigned u;

	setup_values();
	for (i = 0; i < 12; i++)
		check(cmp_mask(cmp_l[i], cmp_r[i]) == cmp_bits[i]);
	x = 0x8421;
	for (i = 0; i < 8; i++) {
		u = x;
		check((x << sh_n[i]) == sh_l[i] && (x >> sh_n[i]) == sh_r[i] && (u >> sh_n[i]) == sh_u[i]);
	}
	for (i = 0; i < 14; i++)
		check(mul_a[i] * mul_b[i] == mul_p[i]);
	for (i = 0; i < 9; i++)
		check(udiv_a[i] / udiv_b[i] == udiv_q[i] && udiv_a[i] % udiv_b[i] == udiv_r[i]);
	for (i = 0; i < 6; i++)
		check(sdiv_a[i] / sdiv_b[i] == sdiv_q[i] && sdiv_a[i] % sdiv_b[i] == sdiv_r[i]);
	/* deep(n, a) = deep(n - 1, a + 1) + n */
	check(deep(60, 100) == 160 + 1830);
	check(chain(70) == 2485);
	/* a word local stepped across its low byte's end */
	x = 255;
	x++;
	v = -1;
	v++;
	check(x == 256 && v == 0);
	put_string("DONE", 20, 1);
}
