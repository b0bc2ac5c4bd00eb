/* Values that were once computed wrong without a word: addresses in the
 * initial values of globals move by elements, a string may stand in braces,
 * a string that fills its array leaves out the zero, and values, sizes and
 * lists go on over lines. */
#include "modern_check.h"

int g[4];
char b[6];
int *p1 = g + 1;
int *p2 = &g[2];
int *p3 = &g[0] + 3;
char *c1 = (char *)g + 1;
char *c2 = b + 2;
int *p4 = g + 1 * 2;
char s1[] = { "AB" };
char s2[4] = { "CD" };
char s3[4] = "WXYZ";
char after[2] = "Q";
int spread[] = {
	10, 20,
	30 };
int sum = (1 +
	2) * 4;
enum { E1 = 5, E2 = E1 +
	2 };
int width[3 *
	2];

int main(void)
{
	char l1[] = { "EF" };
	char l2[3] = "GHI";
	char l3[5] = { "JK" };
	int l4[] = {
		4, 5,
		6 };
	static char l5[2] = "MN";
	static int *l6 = &g[1];
	int k;
	setup_values();
	for (k = 0; k < 4; k++)
		g[k] = 100 + k;
	for (k = 0; k < 6; k++)
		b[k] = 'a' + k;
	/* 0: addresses of globals move by elements */
	check(*p1 == 101 && *p2 == 102 && *p3 == 103);
	check(*c1 == 0 && c1[1] == 101 && *c2 == 'c');
	check(*p4 == 102 && *l6 == 101);
	/* 3: strings in braces and strings that fill their array */
	check(sizeof(s1) == 3 && s1[0] == 'A' && s1[1] == 'B' && s1[2] == 0);
	check(sizeof(s2) == 4 && s2[0] == 'C' && s2[1] == 'D' && s2[2] == 0 && s2[3] == 0);
	check(sizeof(s3) == 4 && s3[0] == 'W' && s3[3] == 'Z' && after[0] == 'Q');
	check(sizeof(l1) == 3 && l1[0] == 'E' && l1[1] == 'F' && l1[2] == 0);
	check(l2[0] == 'G' && l2[2] == 'I' && l3[0] == 'J' && l3[1] == 'K' && l3[2] == 0);
	check(l5[0] == 'M' && l5[1] == 'N');
	/* 9: values over lines */
	check(sizeof(spread) == 6 && spread[2] == 30 && sum == 12 && E2 == 7);
	check(sizeof(width) == 12 && sizeof(l4) == 6 && l4[2] == 6);
	switch (seven) {
	case 3 +
		4:
		check(1);
		break;
	default:
		check(0);
	}
	put_string("DONE", 20, 1);
	return 0;
}
