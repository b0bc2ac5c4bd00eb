/* The shapes whose code -O3 chooses by the call graph and the types: locals at
 * fixed places shared by functions never active together, recursion on the
 * software stack, a function reached through a pointer that calls a fixed-frame
 * one, arguments that are calls of the callee itself, array elements through Y,
 * byte compares at their edges, op= on elements, switch on a char. */
#include "check.h"

unsigned char bytes[200];
int words[100];
signed char sc[4];

int leaf(int a, int b) { int t = a * 3; return t - b; }
/* leaf's frame may lie where inner's does not: both are called from outer */
int inner(int a) { int k = a + 1; return leaf(k, a) + k; }
int outer(int a) { int x = inner(a); int y = leaf(a, x); return x * 100 + y; }
int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }
int depth(int n, int acc) { int mine = n; if (n == 0) return acc; return depth(n - 1, acc + mine); }
int twice(int v) { return leaf(v, 0) * 2 / 3; }
int (*through)(int) = twice;
int nest(int a, int b) { return a - b; }

int classify(unsigned char c) {
	switch (c) {
	case 0: return 1;
	case 200: return 2;
	case 255: return 3;
	default: return 4;
	}
}

int main(void) {
	int i, s;
	unsigned char u, n;
	setup_values();
	put_string("FRAMES", 1, 1);
	/* 0 */
	check(outer(5) == 1896);
	check(fib(15) == 610);
	check(depth(20, 0) == 210);
	check(through(7) == 14);
	check(nest(nest(10, 3), nest(2, 5)) == 10);
	check(leaf(leaf(2, 1), leaf(1, 1)) == 13);
	/* 6: elements through Y, up to the last */
	for (i = 0; i < 200; i++) bytes[i] = i;
	s = 0;
	for (i = 0; i < 200; i++) s += bytes[i];
	check(s == 19900);
	for (i = 0; i < 100; i++) words[i] = i * 300;
	check(words[99] == 29700 && words[0] == 0 && words[50] == 15000);
	bytes[199] += 100;
	words[99] -= 700;
	check(bytes[199] == 43 && words[99] == 29000);
	u = 7;
	bytes[u] ^= 0xFF;
	words[u] += words[u + 1];
	check(bytes[7] == 248 && words[7] == 4500);
	/* 10: byte compares at the edges */
	u = 255; n = 0;
	check(u > 254 && !(u > 255) && u >= 255 && n < 1 && n <= 0 && !(n < 0));
	sc[0] = -128; sc[1] = 127;
	check(sc[0] < sc[1] && sc[0] < -127 && sc[1] > 126 && !(sc[0] > -128) && sc[0] <= -128);
	check(classify(0) == 1 && classify(200) == 2 && classify(255) == 3 && classify(7) == 4);
	/* 13: a char counter that wraps, ++ and -- as statements */
	n = 250; s = 0;
	do { n++; s++; } while (n != 4);
	check(s == 10);
	i = 0; i--; i--;
	check(i == -2);
	s = seven;
	s *= 10; s /= mthree; s %= 7; s <<= 3; s >>= 1;
	check(s == -8);
	put_string("DONE", 20, 1);
	return 0;
}
