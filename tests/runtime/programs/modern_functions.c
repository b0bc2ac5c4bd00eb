/* Functions written as C is written today: return types, typed parameters,
 * (void), prototypes before use, static functions, void functions and
 * pointers, char results converted on return. old_functions.c makes the same
 * checks in the old form. */
#include "check.h"

int add3(int a, int b, int c);
static int twice(int v);
void bump(int *p);
char low_byte(int v);
signed char as_signed(int v);
unsigned int half(unsigned int v);
int count_args();

int seen;

int add3(int a, int b, int c) { return a + b + c; }
static int twice(int v) { return v * 2; }
void bump(int *p) { *p = *p + 1; }
void note(void) { seen = seen + 10; return; }
char low_byte(int v) { return v; }
signed char as_signed(int v) { return v; }
unsigned int half(unsigned int v) { return v / 2; }
int count_args() { return 0; }
char *tail(char *s, int n) { return s + n; }
int sum_bytes(char *p, int n) {
	int s = 0;
	while (n-- > 0) s += *p++;
	return s;
}
int first_word(void *p) { int *q = (int *)p; return *q; }
static int fact(int n) { return n <= 1 ? 1 : n * fact(n - 1); }
int pick(char c, int i, unsigned u) { return c + i + (u > 30000u ? 1000 : 0); }

int main(void)
{
	int v = 41;
	char *s;
	int words[3];
	setup_values();
	/* 0 */
	check(add3(1, 2, 3) == 6);
	check(twice(seven) == 14);
	bump(&v);
	check(v == 42);
	note();
	note();
	check(seen == 20);
	/* 4: char results keep the low byte; signed char carries its sign */
	check(low_byte(0x1234) == 0x34);
	check(low_byte(-1) == 255);
	check(as_signed(200) == -56);
	check(as_signed(100) == 100);
	/* 8 */
	check(half(65534u) == 32767);
	check(count_args() == 0);
	s = tail("ABCDEF", 2);
	check(*s == 'C');
	check(sum_bytes("ABC", 3) == 198);
	/* 12 */
	words[0] = 0x1234;
	check(first_word(words) == 0x1234);
	check(fact(6) == 720);
	check(pick('A', 1, 40000u) == 1066);
	check(pick('A', 1, 3) == 66);
	put_string("DONE", 20, 1);
	return 0;
}
