/* Forms of today's C next to the old dialect's way of writing the same:
 * constant expressions in case labels and array sizes, enum, sizeof of
 * arrays, elements and types, ?: nested without parentheses, goto and labels,
 * unary plus, comma expressions, subscripted strings and // comments. */
#include "modern_check.h"

enum colour { RED, GREEN = 5, BLUE, LAST = BLUE * 2 + 'a' - 'a' };
enum { SIZE = 2 * 8, HALF = SIZE / 2, MINUS = -3 };

int garr[2*8];            // 16 ints: 32 bytes
char gbuf[SIZE + 1];      // 17 bytes
int gold[16];
const int gtab[HALF - 4] = { 1, 2, 3, 4 };

classify(v) int v; {
	switch (v) {
	case 1+1: return 10;
	case 'a'+1: return 20;
	case RED: return 30;
	case GREEN: return 40;
	case BLUE*2 + 1: return 50;
	case -(3*3): return 60;
	case SIZE * 6 + 4: return 70;
	case sizeof(int) * 50 + 1: return 80;
	case MINUS: return 90;
	case 0x10 | 0x40: return 95;
	default: return 0;
	}
}

classify_old(v) int v; {
	switch (v) {
	case 2: return 10;
	case 98: return 20;
	case 0: return 30;
	case 5: return 40;
	case 13: return 50;
	case -9: return 60;
	case 100: return 70;
	case 101: return 80;
	case -3: return 90;
	case 80: return 95;
	default: return 0;
	}
}

sign(v) int v; { return v < 0 ? -1 : v > 0 ? 1 : 0; }
sign_old(v) int v; { if (v < 0) return -1; if (v > 0) return 1; return 0; }
grade(v) int v; { return v >= 90 ? 'A' : v >= 80 ? 'B' : v >= 70 ? 'C' : 'F'; }

count_to(n) int n; {
	int i, s;
	i = 0;
	s = 0;
again:
	if (i >= n) goto done;
	s += i;
	i++;
	goto again;
done:
	return s;
}

/* goto out of two loops and out of blocks with their own locals */
find(p, n, v) int *p; int n, v; {
	int i, j, hit;
	hit = -1;
	for (i = 0; i < n; i++) {
		int k;
		k = p[i];
		for (j = 0; j < 3; j++) {
			char c;
			c = j;
			if (k + c == v) {
				hit = i * 10 + j;
				goto found;
			}
		}
	}
	return -1;
found:
	return hit;
}

/* goto back out of a block with locals, many times: the stack must not creep */
back(n) int n; {
	int t;
	t = 0;
top:
	{
		int x, y;
		x = n;
		y = 2;
		t += x * y;
		n--;
		if (n > 0) goto top;
	}
	return t;
}

/* goto forward over code and backward into a loop body */
skip(n) int n; {
	int r;
	r = 0;
	if (n > 5) goto big;
	r = 1;
	goto out;
big:
	r = 2;
out:
	return r;
}

main() {
	int i, x, a, b;
	int larr[3 * 4];
	char lbuf[HALF];
	int data[4];
	enum colour col;

	setup_values();
	/* 0: folded case labels against plain ones */
	for (i = -12; i < 130; i++)
		if (classify(i) != classify_old(i)) break;
	check(i == 130);
	check(classify(13) == 50 && classify(-3) == 90 && classify(80) == 95);
	/* 2: array sizes from constant expressions; sizeof without parentheses */
	check(sizeof garr == 32);
	check(sizeof(garr) == sizeof gold);
	check(sizeof gbuf == 17);
	check(sizeof larr == 24);
	check(sizeof lbuf == 8);
	check(sizeof garr / sizeof garr[0] == 16);
	check(sizeof(larr[0]) == 2 && sizeof lbuf[0] == 1 && sizeof(*garr) == 2);
	check(sizeof(char *) == 2 && sizeof(int *) == 2 && sizeof(int) == 2 && sizeof(char) == 1);
	check(sizeof "abc" == 4 && sizeof x == 2);
	check(sizeof gtab / sizeof gtab[0] == 4 && gtab[3] == 4);
	garr[sizeof garr / sizeof garr[0] - 1] = 77;
	lbuf[sizeof lbuf - 1] = 66;
	check(garr[15] == 77 && lbuf[7] == 66);
	/* 13: enum constants */
	check(RED == 0 && GREEN == 5 && BLUE == 6 && LAST == 12);
	check(SIZE == 16 && HALF == 8 && MINUS + 3 == 0);
	col = BLUE;
	check(col + 1 == 7 && col == 6);
	{
		enum { LOCAL_ONE = 1, LOCAL_TWO };
		enum colour other;
		other = GREEN;
		check(LOCAL_TWO * other == 10);
	}
	/* 17: ?: nested to the right */
	for (i = -3; i <= 3; i++)
		if (sign(i) != sign_old(i)) break;
	check(i == 4);
	check(grade(95) == 'A' && grade(85) == 'B' && grade(75) == 'C' && grade(10) == 'F');
	x = seven > 5 ? mthree < 0 ? 1 : 2 : 3;
	check(x == 1);
	/* 20: goto */
	check(count_to(10) == 45);
	data[0] = 10; data[1] = 20; data[2] = 30; data[3] = 40;
	check(find(data, 4, 32) == 22 && find(data, 4, 99) == -1);
	check(back(50) == 2550);
	check(skip(7) == 2 && skip(1) == 1);
	/* 24: unary plus */
	a = seven;
	check(+a == 7 && -+a == -7 && +-a == -7 && + +a == 7);
	check(3 - +a == -4 && +mthree * 2 == -6);
	/* 26: comma expressions in parentheses */
	x = (a = 2, a + 3);
	check(x == 5 && a == 2);
	x = (seven, mthree);
	check(x == -3);
	b = 0;
	x = (b++, b++, b);
	check(x == 2 && b == 2);
	/* 29: subscripted strings */
	check("abc"[1] == 'b');
	i = 2;
	check("xyz"[i] == 'z' && "hello"[seven - 3] == 'o' && "ab"[2] == 0);
	/* 31: // comments, and // inside strings and character constants */
	x = 1; // x = 2;
	check(x == 1);
	x = 10 /* mixed */ + 1; // and "quotes" 'q' /* here
	check(x == 11);
	check("a//b"[2] == '/' && sizeof "a//b" == 5);
	x = '/'; // '/' after a character constant
	check(x == 47);
	/* 35: a line longer than the old limit of 147 characters */
	x = 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29 + 30 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39 + 40;
	check(x == 820);
	put_string("DONE", 20, 1);
	for (;;) ;
}
