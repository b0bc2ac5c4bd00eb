/* unsigned and signed types, short, casts and typedef: unsigned int compares,
 * divides and shifts right as unsigned; signed char sign-extends; char stays
 * unsigned; the usual conversions; casts to each type. */
#include "check.h"

typedef unsigned char byte;
typedef unsigned int word;
typedef signed char sbyte;
typedef word *wordptr;

unsigned int ua, ub;
unsigned ux;
signed char sc;
unsigned char uc;
short sh;
signed int sint;
word table[4];
sbyte stable[3];

word ident(word w) { return w; }

int main(void)
{
	unsigned int u;
	int i;
	char c;
	sbyte s;
	byte b;
	wordptr wp;
	setup_values();
	ua = 40000;
	ub = 30000;
	/* 0: comparisons of unsigned values are unsigned */
	check(ua > ub);
	check(!(ua < ub));
	u = 65535u;
	check(u > 1);
	check(u >= 32768u);
	/* 4: and so when one side is int */
	i = -1;
	check(u == i);
	check(ua > seven);
	check((unsigned)mthree > 100);
	check(!(mthree > 100));
	/* 8: division, modulo and >> */
	check(ua / 3 == 13333);
	check(ua % 7 == 2);
	check(ua >> 12 == 9);
	u = 0x8000u;
	u >>= 15;
	check(u == 1);
	/* 12: signed values stay signed */
	check(mthree / 2 == -1);
	check(mthree % 2 == -1);
	check((mthree >> 1) == -2);
	check(mthree < seven);
	/* 16: signed char sign-extends, char and unsigned char do not */
	sc = -5;
	check(sc == -5);
	check(sc < 0);
	c = 200;
	check(c == 200);
	uc = 255;
	check(uc + 1 == 256);
	/* 20 */
	s = 130;
	check(s == -126);
	b = 300;
	check(b == 44);
	stable[1] = -100;
	check(stable[1] == -100 && stable[1] / 10 == -10);
	sc = 127;
	sc++;
	check(sc == -128);
	/* 24: casts */
	check((char)0x1FF == 255);
	check((signed char)0xFF == -1);
	check((unsigned char)-1 == 255);
	check((int)(unsigned char)300 == 44);
	/* 28 */
	check((unsigned)40000 / 2 == 20000);
	check((int)40000u / 2 == -12768);
	check((short)-3 == -3);
	check((signed char)(seven * 40) == 24);
	/* 32: typedefs and pointers to them */
	table[2] = 50000u;
	wp = table;
	check(wp[2] > 40000u);
	check(*(wp + 2) / 5 == 10000);
	check(ident(60000u) > 50000u);
	check(sizeof(word) == 2 && sizeof(byte) == 1);
	/* 36: short is int; signed int is int */
	sh = -30000;
	check(sh < 0);
	sint = mthree;
	check(sint * sint == 9);
	ux = 1000;
	check(ux * 60u > 50000u);
	check(((unsigned)ua + ub) == 4464);
	/* 40: unsigned char and int meet as int */
	uc = 255;
	check(uc > mthree && !(uc < mthree));
	check(uc / mthree == -85 && uc % mthree == 0);
	put_string("DONE", 20, 1);
	return 0;
}
