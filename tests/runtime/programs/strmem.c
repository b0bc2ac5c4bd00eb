/* Strings, memory and small helpers, each at its edges: strncpy padding and
 * its missing zero, strncat's limit, the sign of the comparisons. */
#include "check.h"

char a[16], b[16];
int w[3];

sign(n) int n; { if (n < 0) return -1; if (n > 0) return 1; return 0; }

main() {
	int i, ok, n;

	setup_values();
	put_string("STRINGS", 1, 1);
	/* 0: strcpy returns its destination; the zero is copied */
	memset(a, 'x', 16);
	ok = strcpy(a, "HELLO") == a && strlen(a) == 5 && a[5] == 0 && a[6] == 'x';
	ok = ok && strcpy(b, "") == b && b[0] == 0;
	check(ok);
	/* 1: strncpy pads with zeros up to n; with n <= length no zero at all */
	memset(a, 'x', 16);
	strncpy(a, "AB", 5);
	ok = a[0] == 'A' && a[1] == 'B' && a[2] == 0 && a[4] == 0 && a[5] == 'x';
	memset(a, 'x', 16);
	strncpy(a, "ABCDEF", 3);
	ok = ok && a[2] == 'C' && a[3] == 'x';
	strncpy(a, "QQ", 0);
	ok = ok && a[0] == 'A';
	check(ok);
	/* 2: strcat and strncat; strncat always ends with a zero */
	strcpy(a, "AB");
	ok = strcat(a, "CD") == a && strcmp(a, "ABCD") == 0;
	strcat(a, "");
	ok = ok && strlen(a) == 4;
	memset(a, 'x', 16);
	strcpy(a, "AB");
	strncat(a, "CDEF", 2);
	ok = ok && strcmp(a, "ABCD") == 0 && a[5] == 'x';
	strncat(a, "G", 5);
	ok = ok && strcmp(a, "ABCDG") == 0;
	strncat(a, "HIJ", 0);
	ok = ok && strlen(a) == 5;
	check(ok);
	/* 3: strcmp: below, equal, above, a prefix, bytes above 127 */
	ok = strcmp("ABC", "ABD") < 0 && strcmp("ABD", "ABC") > 0 && strcmp("ABC", "ABC") == 0;
	ok = ok && strcmp("AB", "ABC") < 0 && strcmp("ABC", "AB") > 0 && strcmp("", "") == 0;
	a[0] = 200;
	a[1] = 0;
	ok = ok && strcmp(a, "A") > 0 && sign(strcmp("A", a)) == -1;
	check(ok);
	/* 4: strncmp stops after n; memcmp goes past zeros */
	ok = strncmp("ABCX", "ABCY", 3) == 0 && strncmp("ABCX", "ABCY", 4) < 0;
	ok = ok && strncmp("AB", "AB", 10) == 0 && strncmp("X", "Y", 0) == 0;
	memset(a, 0, 16);
	memset(b, 0, 16);
	a[3] = 5;
	b[3] = 6;
	ok = ok && memcmp(a, b, 3) == 0 && memcmp(a, b, 4) < 0 && memcmp(b, a, 16) > 0;
	check(ok);
	/* 5: memcpy of n bytes, zeros included; returns its destination */
	memset(b, 'y', 16);
	a[0] = 0;
	a[1] = 'Z';
	ok = memcpy(b, a, 4) == b && b[0] == 0 && b[1] == 'Z' && b[3] == 5 && b[4] == 'y';
	memcpy(b, "Q", 0);
	ok = ok && b[4] == 'y';
	check(ok);
	/* 6: memset returns its address and stops at n */
	ok = memset(a, 7, 10) == a && a[9] == 7 && a[10] == 0;
	ok = ok && memset(a, 1, 0) == a && a[0] == 7;
	check(ok);
	/* 7: peek and peekw */
	w[0] = 0x1234;
	w[1] = -2;
	ok = peek(w) == 0x34 && peek(w + 1) == 0xFE && peekw(w) == 0x1234 && peekw(w + 1) == -2;
	a[0] = 0x34;
	a[1] = 0x12;
	a[2] = 0xFE;
	ok = ok && peek(a + 1) == 0x12 && peekw(a + 1) == 0xFE12;
	check(ok);
	/* 8: abs */
	ok = abs(5) == 5 && abs(-5) == 5 && abs(0) == 0 && abs(-32767) == 32767 && abs(-32768) == -32768;
	check(ok);
	/* 9: random(n) stays in 0 .. n-1 and reaches both ends */
	ok = random(0) == 0 && random(1) == 0;
	w[0] = 0;
	w[1] = 0;
	for (i = 0; i < 200; i++) {
		n = random(3);
		if (n < 0 || n > 2) ok = 0;
		if (n == 0) w[0] = 1;
		if (n == 2) w[1] = 1;
	}
	check(ok && w[0] && w[1]);
	/* 10: strlen across a page */
	memset(0x3000, 'k', 300);
	poke(0x3000 + 300, 0);
	check(strlen(0x3000) == 300);
	put_string("DONE", 20, 1);
}
