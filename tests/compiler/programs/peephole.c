/* The sequences the peephole optimizer rewrites, each checked for its value:
 * run at -O0, -O1 and -O2, every block must come out green. Uses check.h of
 * the run-time tests (copied beside it by the console test). Values that a
 * rewrite could leave too wide are also bounded with "<", which compares all
 * sixteen bits. */
#include "check.h"

int tab[6];
int g;

add(a, b) int a, b; { return a + b; }
twice(a) int a; { return a + a; }

/* Stores to locals: constants, copies, sums, calls, chains. */
stores() {
	int x, y, z;
	char c, d;
	int w, t;
	x = 5;
	check(x == 5);
	y = 12;
	x = y;
	check(x == 12 && y == 12);
	z = 30;
	x = y + z;
	check(x == 42);
	x = add(y, 3);
	check(x == 15);
	x = y = z + 1;
	check(x == 31 && y == 31);
	c = 300;
	check(c == 44 && c < 256);
	w = 300;
	c = w;
	t = c;
	check(t == 44 && t < 256);
	d = 7;
	c = d;
	t = c;
	check(t == 7);
	c = 250;
	c += 10;
	check(c == 4 && c < 256);
	x = seven;
	y = x;
	check(y == 7);
}

/* Post- and pre-increments, near and far in the frame. */
increments() {
	int i, j;
	char big[300];
	int k, m;
	i = 5;
	j = i++;
	check(j == 5 && i == 6);
	j = ++i;
	check(j == 7 && i == 7);
	k = 40;
	m = k++;
	check(m == 40 && k == 41);
	big[299] = 3;
	big[0] = 4;
	check(big[299] + big[0] == 7);
	i = 0;
	for (j = 0; j < 10; j++) i++;
	check(i == 10 && j == 10);
}

/* Constants folded into loads and adds, scaled indexes, offsets into locals. */
constants() {
	int a, b;
	int arr[4];
	int *p;
	g = 9;
	check(g + 0 == 9);
	check(g + 1 + 2 == 12);
	check(3 * 2 == 6);
	tab[3] = 77;
	tab[5] = tab[3] + 1;
	check(tab[5] == 78);
	arr[2] = 5;
	arr[3] = arr[2] + 1;
	check(arr[3] == 6);
	p = &arr[1];
	*p = 11;
	check(arr[1] == 11);
	p = &a;
	*p = 13;
	check(a == 13);
	b = a + mthree;
	check(b == 10);
	b = twice(a) + twice(mthree);
	check(b == 20);
	b = (a = 3) + 1;
	check(a == 3 && b == 4);
}

main() {
	setup_values();
	stores();
	increments();
	constants();
	put_string("DONE", 20, 1);
}
