/* Initial values: locals (any expression, stored where declared, several
 * declarators), globals and statics (constants, strings, brace lists, sizes
 * from the list) copied into RAM at the start, and declarations in for.
 * old_init.c makes the same checks in the old form. */
#include "check.h"

int gi = 1234;
int gneg = -5, gplain, gsecond = 'A';
char gc = 'x';
unsigned int gu = 50000u;
signed char gsc = -7;
char *gs = "HELLO";
char gtext[] = "ABC";
char gpad[8] = "HI";
int garr[] = { 10, 20, 30, -40 };
int gpart[6] = { 1, 2 };
int *gp = &gi;
int gexpr = 3 * 4 + 1;
static int gstatic = 77;
const int ctab[] = { 5, 6 };
const int climit = 10;
const char *ctitle = "HI";

int first(const char *s) { const int k = 1; return s[0] + k; }

int next(void) { static int n = 100; n = n + 1; return n; }

int sum(int *p, int n)
{
	int s = 0;
	for (int k = 0; k < n; k++)
		s += p[k];
	return s;
}

int main(void)
{
	int a = 3, b, c = a * gsecond;
	char ch = 'q';
	int local[4] = { 4, 3, 2, 1 };
	char word[] = "XYZ";
	int more[] = { gi, gi + 1 };
	int total = 0;
	b = 9;
	setup_values();
	/* 0: globals start with their values */
	check(gi == 1234);
	check(gneg == -5 && gplain == 0 && gsecond == 65);
	check(gc == 'x');
	check(gu > 40000u);
	/* 4 */
	check(gsc == -7);
	check(gs[0] == 'H' && gs[4] == 'O' && gs[5] == 0);
	check(gtext[0] == 'A' && gtext[2] == 'C' && gtext[3] == 0 && sizeof(gtext) == 4);
	check(gpad[1] == 'I' && gpad[2] == 0 && gpad[7] == 0 && sizeof(gpad) == 8);
	/* 8 */
	check(garr[0] == 10 && garr[3] == -40 && sizeof(garr) == 8);
	check(gpart[1] == 2 && gpart[2] == 0 && gpart[5] == 0);
	check(*gp == 1234);
	check(gexpr == 13 && gstatic == 77 && ctab[1] == 6);
	/* 12: locals */
	check(a == 3 && b == 9 && c == 195);
	check(ch == 'q');
	check(local[0] == 4 && local[3] == 1);
	check(word[0] == 'X' && word[2] == 'Z' && word[3] == 0 && sizeof(word) == 4);
	/* 16 */
	check(more[0] == 1234 && more[1] == 1235);
	check(next() == 101 && next() == 102);
	check(sum(garr, 4) == 20);
	for (int i = 0, j = 10; i < 3; i++, j--)
		total += i * j;
	check(total == 0 + 9 + 16);
	/* 20: a for's variable is its own; the name is free again after it */
	for (int i = 0; i < 2; i++)
		total++;
	for (int i = 5; i < 6; i++)
		total += i;
	check(total == 32);
	gi = 1;
	check(gi == 1);
	/* 22: const variables are variables that start with their value */
	check(climit == 10 && first(ctitle) == 'I');
	put_string("DONE", 20, 1);
	return 0;
}
