/* Statements, functions and data: switch, loops with break and continue,
 * recursion, pointers and arrays, globals, locals, statics, strings, function
 * pointers, fastcall functions, nested calls, far data, VRAM and VDC access. */
#include "check.h"

int garr[10];
char gbuf[16];
static int hidden;
const int squares[] = { 0, 1, 4, 9, 16, 25 };
const char *words[] = { "ONE", "TWO", "THREE" };
#ifdef __CC65__
int (*fp)();
#else
int fp;
#endif

#ifndef SIZE_COMPARE
#defpal(mypal, 0x1FF, 0x038, 7)
#endif

add(a, b) int a, b; { return a + b; }
sub(a, b) int a, b; { return a - b; }
mul3(a, b, c) int a, b, c; { return a * b * c; }
fib(n) int n; { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }
fact(n) int n; { if (n <= 1) return 1; return n * fact(n - 1); }
depth(n) int n; { int pad; pad = n; if (n == 0) return 0; return depth(n - 1) + 1 + pad - n; }
counter() { static int count; count++; return count; }
slen(s) char *s; { int n; n = 0; while (*s++) n++; return n; }
scmp(a, b) char *a, *b; {
	while (*a && *a == *b) { a++; b++; }
	return *a - *b;
}
fill(p, n, v) char *p; int n, v; { while (n--) *p++ = v; }
sumw(p, n) int *p, n; { int s; s = 0; while (n-- > 0) s += *p++; return s; }
swap(p, q) int *p, *q; { int t; t = *p; *p = *q; *q = t; }

kind(v) int v; {
	switch (v) {
	case 0: return 100;
	case 1: return 101;
	case 2: return 102;
	case 3: return 103;
	case 4: return 104;
	case 5: return 105;
	case -6: return 94;
	case 7:
	case 8: return 108;
	case 'A': return 65;
	case 1000: return 1000;
	default: return -1;
	}
}

few(v) int v; {
	int r;
	r = 0;
	switch (v) {
	case 2: r = 20;
	}
	return r;
}

main() {
	int i, j, n, r;
	int larr[5];
	char lbuf[8];
	char *p;
	int *ip;

	setup_values();
	put_string("STATEMENTS", 1, 1);
	/* 0: switch with many cases, fall-through and default */
	check(kind(0) == 100);
	check(kind(5) == 105);
	check(kind(-6) == 94);
	check(kind(7) == 108 && kind(8) == 108);
	check(kind('A') == 65);
	check(kind(1000) == 1000);
	check(kind(6) == -1 && kind(-1) == -1);
	/* 7: switch with few cases */
	check(few(2) == 20 && few(3) == 0);
	/* 8: nested loops with break and continue */
	n = 0;
	for (i = 0; i < 10; i++) {
		if (i == 7) break;
		for (j = 0; j < 10; j++) {
			if (j & 1) continue;
			if (j > 4) break;
			n++;
		}
	}
	check(n == 21);
	n = 0; i = 0;
	while (1) {
		i++;
		if (i > 20) break;
		if (i % 3) continue;
		n += i;
	}
	check(n == 63);
	n = 0; i = 10;
	do { n += i; i -= 3; } while (i > 0);
	check(n == 22);
	n = 0;
	for (;;) { if (++n == 5) break; }
	check(n == 5);
	n = 0;
	for (i = 0; i < 4; i++) {
		switch (i) {
		case 1: continue;
		case 2: n += 10; break;
		default: n += 1;
		}
		n += 100;
	}
	check(n == 312);
	/* 13: recursion */
	check(fib(12) == 144);
	check(fact(7) == 5040);
	check(depth(60) == 60);
	/* 16: globals, locals, statics */
	for (i = 0; i < 10; i++) garr[i] = i * i;
	check(garr[9] == 81 && garr[3] == 9);
	hidden = 42;
	check(hidden == 42);
	counter(); counter();
	check(counter() == 3);
	for (i = 0; i < 5; i++) larr[i] = 10 - i;
	check(larr[0] + larr[4] == 16);
	check(sumw(larr, 5) == 40);
	/* 21: pointers and arrays of char and int */
	fill(gbuf, 15, 'x');
	gbuf[15] = 0;
	check(slen(gbuf) == 15);
	p = gbuf + 3;
	*p = 'y';
	check(gbuf[3] == 'y' && p[-1] == 'x');
	ip = &larr[1];
	check(*ip == 9 && ip[1] == 8);
	swap(&larr[0], &larr[4]);
	check(larr[0] == 6 && larr[4] == 10);
	fill(lbuf, 7, 'k');
	lbuf[7] = 0;
	check(slen(lbuf) == 7 && lbuf[6] == 'k');
	ip = garr + 5;
	check(ip - garr == 5 && *ip == 25);
	/* 27: strings and constant arrays */
	check(slen("HELLO") == 5);
	check(scmp("ABC", "ABC") == 0 && scmp("ABD", "ABC") == 1);
	check(squares[5] == 25 && squares[3] == 9);
	check(scmp(words[2], "THREE") == 0);
	/* 31: function pointers and nested calls */
	fp = add;
	check(fp(2, 3) == 5);
	fp = sub;
	check(fp(2, 3) == -1);
	check(add(add(1, 2), mul3(2, 3, add(1, 3))) == 27);
	check(mul3(sub(10, 4), 2, fact(3)) == 72);
	/* 35: fastcall library functions */
	check(vram_addr(3, 2) == 131);
	poke(&r, 0x55);
	check((r & 0xFF) == 0x55);
	pokew(&r, 0x1234);
	check(r == 0x1234);
#ifndef SIZE_COMPARE
	/* colours are stored as green * 64 + red * 8 + blue */
	check(farpeekw(mypal) == 463);
	check(mypal[1] == 192 && mypal[2] == 7 && farpeekb(mypal) == 207);
#endif
	srand(77); i = rand(); j = rand();
	srand(77);
	check(rand() == i && rand() == j && i != j);
	n = 1;
	for (i = 0; i < 50; i++) if (rand() < 0) n = 0;
	check(n);
#ifndef SIZE_COMPARE
	/* 42: video memory through vdc[] and vram[] */
	vdc[0] = 0x7000;
	vdc[2] = 0x4321;
	check(vram[0x7000] == 0x4321);
#endif
	put_string("DONE", 20, 1);
}
