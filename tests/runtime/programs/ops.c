/* Operators: arithmetic with negative operands, shifts, comparisons signed and
 * unsigned (through pointers), bit operations, logic, assignments, increments. */
#include "check.h"

int calls;
char c;
int x;

/* Counts its calls so the && and || checks can see whether the right operand ran. */
side() { calls++; return 1; }

main() {
	int a, b, i;
	char lc;
	char *p, *q;
	int *ip;
	int arr[4];

	setup_values();
	put_string("OPERATORS", 1, 1);
	a = seven; b = mthree;
	/* 0 */
	check(a + b == 4);
	check(a - b == 10);
	check(a * b == -21);
	/* Division truncates toward zero: 7 / -3 is -2, and the remainder 7 - (-2)(-3) = 1 takes the
	   dividend's sign. */
	check(a / b == -2);
	check(a % b == 1);
	check(-a / 2 == -3);
	check(-a % 2 == -1);
	check(-a / b == 2);
	check(-a % b == -1);
	/* 60000 wraps in 16 bits to 60000 - 65536 = -5536. */
	check(300 * 200 == -5536);
	check(-1000 * b == 3000);
	check(32767 + a == -32762);
	check(a * 0 == 0);
	check(12345 / 100 == 123);
	check(12345 % 100 == 45);
	check(-32768 / 2 == -16384);
	/* 16: shifts */
	check(1 << 10 == 1024);
	check(0x1234 << 4 == 0x2340);
	check(-16 >> 2 == -4);
	check(0x4000 >> 14 == 1);
	check(-1 >> 15 == -1);
	check(a << zero == 7);
	check(a << 16 == 0);
	check(b >> 1 == -2);
	/* 24: signed comparisons */
	check(b < a);
	check(!(a < b));
	check(a > b);
	check(b <= b);
	check(a >= a);
	check(!(b >= a));
	check(-32768 < 32767);
	check(a != b);
	check(!(a == b));
	check((a == 7) + (b == -3) == 2);
	/* 34: unsigned comparisons through pointers */
	p = 0x8000; q = 0x7FFF;
	check(p > q);
	check(q < p);
	check(p >= p);
	check(q <= p);
	check(!(p < q));
	check(!(q > p));
	/* 40: bits and logic */
	check((a & 3) == 3);
	check((a | 8) == 15);
	check((a ^ 5) == 2);
	check(~a == -8);
	check(!a == 0);
	check(!zero == 1);
	check(-a == -7);
	calls = 0;
	check((zero && side()) == 0);
	check(calls == 0);
	check((a || side()) == 1);
	check(calls == 0);
	check((a && side()) == 1);
	check(calls == 1);
	check((zero ? 1 : a > 5 ? 2 : 3) == 2);
	/* 54: assignments */
	x = 10;
	x += 5; check(x == 15);
	x -= 2; check(x == 13);
	x *= 3; check(x == 39);
	/* 39 / 2 truncates to 19; 19 % 5 is then 4. */
	x /= 2; check(x == 19);
	x %= 5; check(x == 4);
	x <<= 3; check(x == 32);
	x >>= 1; check(x == 16);
	x |= 3; check(x == 19);
	x &= 6; check(x == 2);
	x ^= 7; check(x == 5);
	a = b = 11;
	check(a == 11 && b == 11);
	/* 65: increments */
	i = 5;
	check(i++ == 5 && i == 6);
	check(++i == 7);
	check(i-- == 7 && i == 6);
	check(--i == 5);
	x = 1;
	check(x++ == 1 && x == 2);
	ip = arr;
	ip++;
	check(ip - arr == 1);
	check((ip + 2) - arr == 3);
	/* 72: char is unsigned and one byte wide */
	c = 255;
	/* One byte: 255 + 1 wraps to 0. */
	c++;
	check(c == 0);
	c = 200;
	/* c is promoted before the add, so the sum is 300 without wrapping. */
	check(c + 100 == 300);
	lc = 255;
	check(lc == 255);
	/* 257 stored back in one byte keeps only 1. */
	lc = lc + 2;
	check(lc == 1);
	check(sizeof(int) == 2 && sizeof(char) == 1);
	check(sizeof(arr) == 8);
	/* 78: equality looks at both bytes */
	check(!(a + 293 == 44));
	check(a + 293 != 44);
	check(!(256 + a == a));
	check(b - 256 != b);
	put_string("DONE", 20, 1);
}
