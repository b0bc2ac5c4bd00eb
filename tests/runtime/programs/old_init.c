/* The checks of modern_init.c in the old form: values assigned at the start
 * of main and at the head of each function. */
#include "check.h"

int gi;
/* gplain is never assigned, so its zero comes only from static storage, which check 1 reads. */
int gneg, gplain, gsecond;
char gc;
/* An int: 50000 does not fit in the 2-byte int that sizeof(garr) == 8 shows, so the stored value
   is negative, as check 3 expects. */
int gu;
int gsc;
char *gs;
char gtext[4];
char gpad[8];
int garr[4];
int gpart[6];
int *gp;
int gexpr;
static int gstatic;
const int ctab[] = { 5, 6 };
int climit;
char *ctitle;

first(s) char *s; { int k; k = 1; return s[0] + k; }

/* n starts at zero, is set to 100 on the first call only, and grows by one each call, giving 101,
   then 102. */
next() { static int n; if (n == 0) n = 100; n = n + 1; return n; }

sum(p, n) int *p, n;
{
	int s, k;
	s = 0;
	for (k = 0; k < n; k++)
		s += p[k];
	return s;
}

main()
{
	int a, b, c;
	char ch;
	int local[4];
	char word[4];
	int more[2];
	int total, i, j;
	gi = 1234; gneg = -5; gsecond = 'A'; gc = 'x'; gu = 50000; gsc = -7;
	gs = "HELLO";
	gtext[0] = 'A'; gtext[1] = 'B'; gtext[2] = 'C';
	gpad[0] = 'H'; gpad[1] = 'I';
	garr[0] = 10; garr[1] = 20; garr[2] = 30; garr[3] = -40;
	gpart[0] = 1; gpart[1] = 2;
	gp = &gi; gexpr = 13; gstatic = 77; climit = 10; ctitle = "HI";
	/* c is 3 * 'A' = 195; these locals are set before setup_values, while more is filled only
	   after it. */
	a = 3; c = a * gsecond; ch = 'q';
	local[0] = 4; local[1] = 3; local[2] = 2; local[3] = 1;
	word[0] = 'X'; word[1] = 'Y'; word[2] = 'Z'; word[3] = 0;
	total = 0;
	b = 9;
	setup_values();
	more[0] = gi; more[1] = gi + 1;
	/* 0 */
	check(gi == 1234);
	check(gneg == -5 && gplain == 0 && gsecond == 65);
	check(gc == 'x');
	check(gu < 0);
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
	/* 12 */
	check(a == 3 && b == 9 && c == 195);
	check(ch == 'q');
	check(local[0] == 4 && local[3] == 1);
	check(word[0] == 'X' && word[2] == 'Z' && word[3] == 0 && sizeof(word) == 4);
	/* 16 */
	check(more[0] == 1234 && more[1] == 1235);
	check(next() == 101 && next() == 102);
	check(sum(garr, 4) == 20);
	/* Adds i * j for (0, 10), (1, 9) and (2, 8): 0 + 9 + 16 = 25. */
	for (i = 0, j = 10; i < 3; i++, j--)
		total += i * j;
	check(total == 0 + 9 + 16);
	/* 20 */
	for (i = 0; i < 2; i++)
		total++;
	for (i = 5; i < 6; i++)
		total += i;
	/* 25, plus 2 from the first loop, plus 5 from the single pass of the second, makes 32. */
	check(total == 32);
	gi = 1;
	check(gi == 1);
	/* 22 */
	check(climit == 10 && first(ctitle) == 'I');
	put_string("DONE", 20, 1);
}
