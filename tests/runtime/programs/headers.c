/* The standard headers, found with nothing set: every name each one gives,
 * used; the values at their edges and the library's functions reached through
 * the prototypes. */
#include <stdint.h>
#include <stdbool.h>
#include <stddef.h>
#include <limits.h>
#include <string.h>
#include <stdlib.h>
#include <ctype.h>
#include <console.h>
#include "check.h"

uint8_t u8;
int8_t s8;
uint16_t u16;
int16_t s16;
bool flag;
char buf[16];
const char text[] = { '/', '0', '9', ':', '@', 'A', 'Z', '[', '`', 'a', 'z', '{', ' ', '~', 0x7F, 0x1F, 0xC1, 0xE1, 0 };
/* per character of text: isdigit, isupper, islower, isalpha, isprint, isgraph as bits 0 to 5 */
const char classes[] = { 0x30, 0x31, 0x31, 0x30, 0x30, 0x3A, 0x3A, 0x30, 0x30, 0x3C, 0x3C, 0x30, 0x10, 0x30, 0, 0, 0, 0 };

int class_bits(int c)
{
	return isdigit(c) | isupper(c) << 1 | islower(c) << 2 | isalpha(c) << 3 | isprint(c) << 4 | isgraph(c) << 5;
}

int main(void)
{
	int i, ok, first[4];
	size_t n;
	ptrdiff_t d;
	char *p;
	intptr_t ip;
	uintptr_t up;
	int_least8_t l8;
	uint_least8_t ul8;
	int_least16_t l16;
	uint_least16_t ul16;
	int_fast8_t f8;
	uint_fast8_t uf8;
	int_fast16_t f16;
	uint_fast16_t uf16;
	intmax_t im;
	uintmax_t um;

	setup_values();
	put_string("HEADERS", 1, 1);
	/* 0: the exact-width types wrap and keep their sign as their width says */
	u8 = 255 + seven - 6;
	s8 = 127 + seven - 6;
	u16 = 65535u;
	s16 = INT16_MAX;
	s16 = s16 + seven - 6;
	check(u8 == 0 && s8 == -128 && u16 > 32767 && s16 == INT16_MIN && s16 < 0);
	/* 1: sizes, and the limits of stdint.h */
	check(sizeof(uint8_t) == 1 && sizeof(int8_t) == 1 && sizeof(uint16_t) == 2 && sizeof(int16_t) == 2
	      && sizeof(intptr_t) == 2 && sizeof(size_t) == 2 && INT8_MIN == -128 && INT8_MAX == 127
	      && UINT8_MAX == 255 && UINT16_MAX == 65535u && UINT16_MAX > 0 && INTPTR_MIN == INT16_MIN
	      && INTPTR_MAX == 32767 && UINTPTR_MAX == 65535u && INTMAX_MIN < 0 && INTMAX_MAX == 32767
	      && UINTMAX_MAX == 65535u && SIZE_MAX == 65535u && INT8_C(5) == 5 && UINT8_C(5) == 5
	      && INT16_C(-3) == -3 && UINT16_C(40000) > 30000 && INTMAX_C(7) == 7 && UINTMAX_C(40000) > 30000);
	/* 2: the least and fast types are as wide as their names */
	l8 = mthree; ul8 = 256 + seven; l16 = -300; ul16 = 40000u; f8 = mthree; uf8 = 511; f16 = -1; uf16 = 65535u;
	im = mthree; um = 65535u;
	ip = mthree; up = 0xFFFFu;
	check(l8 == -3 && ul8 == 7 && l16 == -300 && ul16 > 30000 && f8 < 0 && uf8 == 255 && f16 < 0
	      && uf16 > 1 && im < 0 && um > 1 && ip < 0 && up > 1);
	/* 3: limits.h */
	check(CHAR_BIT == 8 && CHAR_MIN == 0 && CHAR_MAX == 255 && SCHAR_MIN == -128 && SCHAR_MAX == 127
	      && UCHAR_MAX == 255 && SHRT_MIN == -32767 - 1 && SHRT_MAX == 32767 && USHRT_MAX == 65535u
	      && INT_MIN < -32767 && INT_MAX == 32767 && UINT_MAX > INT_MAX + 0u && MB_LEN_MAX == 1
	      && INT_MAX + seven - 6 == INT_MIN);
	/* 4: bool, true, false */
	flag = seven > 6;
	ok = flag == true && sizeof(bool) == 1;
	flag = seven < 6;
	check(ok && flag == false && !flag);
	/* 5: NULL, size_t, ptrdiff_t */
	p = NULL;
	n = 40000u;
	d = &buf[3] - &buf[10];
	check(p == 0 && n > 30000 && d == -7 && sizeof(ptrdiff_t) == 2);
	/* 6: string.h through its prototypes */
	memset(buf, 'x', sizeof buf);
	ok = strcpy(buf, "AB") == buf && strlen(buf) == 2 && buf[3] == 'x';
	ok = ok && strcat(buf, "CD") == buf && strcmp(buf, "ABCD") == 0 && strcmp(buf, "ABCE") < 0;
	ok = ok && strncmp(buf, "ABX", 2) == 0 && strncpy(buf + 8, "Q", 3) == buf + 8 && buf[10] == 0;
	ok = ok && strncat(buf, "EFGH", 1) == buf && strcmp(buf, "ABCDE") == 0;
	ok = ok && memcpy(buf + 12, "xyz", 3) == buf + 12 && memcmp(buf + 12, "xyz", 3) == 0
	     && memcmp(buf, "ABD", 3) < 0 && memset(buf, 0, 2) == buf && buf[1] == 0;
	check(ok);
	/* 7: stdlib.h: abs at its edges, rand within RAND_MAX and repeated by srand */
	ok = abs(mthree) == 3 && abs(seven) == 7 && abs(zero) == 0 && abs(INT_MIN) == INT_MIN && RAND_MAX == 32767;
	srand(1234);
	for (i = 0; i < 4; i++) first[i] = rand();
	srand(1234);
	for (i = 0; i < 4; i++)
		if (rand() != first[i]) ok = 0;
	for (i = 0; i < 100; i++)
		if (rand() < 0 || rand() > RAND_MAX) ok = 0;
	check(ok && first[0] != first[1]);
	/* 8: ctype.h on both sides of every class's edges, and beyond 127 */
	ok = 1;
	for (i = 0; text[i]; i++)
		if (class_bits(text[i]) != classes[i]) ok = 0;
	check(ok && !isdigit(-1) && !isalpha(-1) && !isprint(-1) && !isgraph(0) && !isalpha(0xDA));
	/* 9: the argument is read once */
	p = buf;
	strcpy(buf, "7Ab");
	ok = isdigit(*p++) && p == buf + 1 && isupper(*p++) && islower(*p++) && isalpha(*(p - 1)) && p == buf + 3;
	check(ok);
	/* 10: console.h: the pad's eight buttons are the eight bits */
	check((PAD_I | PAD_II | PAD_SELECT | PAD_RUN | PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT) == 255
	      && PAD_I + PAD_II + PAD_SELECT + PAD_RUN + PAD_UP + PAD_RIGHT + PAD_DOWN + PAD_LEFT == 255
	      && PAD_RUN == 8 && PAD_COUNT == 5 && joy(PAD_COUNT) == 0);
	/* 11: spr_ctrl's size and flip bits land in the sprite's attribute word */
	spr_set(SPR_COUNT - 1);
	spr_pal(2);
	spr_ctrl(SPR_SIZE_MASK | SPR_FLIP_MASK, SPR_SIZE_32x64 | SPR_FLIP_Y);
	spr_ctrl(SPR_FLIP_MASK, SPR_FLIP_X);
	satb_update();
	ok = vram[0x7F00 + 63 * 4 + 3] == 0x3902;
	spr_ctrl(SPR_SIZE_MASK, SPR_SIZE_16x16);
	spr_ctrl(SPR_SIZE_MASK, SPR_SIZE_32x16 | SPR_SIZE_16x32 | SPR_SIZE_16x64);
	spr_ctrl(SPR_SIZE_MASK, SPR_SIZE_32x32);
	satb_update();
	check(ok && vram[0x7F00 + 63 * 4 + 3] == 0x1902);
	spr_hide_all();
	satb_update();
	/* 12: colours read back from the colour chip as RGB makes them */
	set_color(PAL_SPRITE * 16 + 1, RGB(7, 0, 0));
	ok = get_color(257) == COLOR_RED && RGB(0, 7, 0) == COLOR_GREEN && RGB(0, 0, 7) == COLOR_BLUE;
	ok = ok && RGB(7, 7, 7) == COLOR_WHITE && RGB(0, 0, 0) == COLOR_BLACK && RGB(7, 7, 0) == COLOR_YELLOW
	     && RGB(0, 7, 7) == COLOR_CYAN && RGB(7, 0, 7) == COLOR_MAGENTA && RGB(3, 3, 3) == COLOR_GREY;
	set_color_rgb(258, 7, 0, 0);
	check(ok && get_color(258) == COLOR_RED);
	/* 13: the text screen's size */
	put_string("END", TEXT_COLUMNS - 4, SCREEN_ROWS - 1);
	check(vram[vram_addr(TEXT_COLUMNS - 4, SCREEN_ROWS - 1)] == vram[vram_addr(TEXT_COLUMNS - 4, TEXT_ROWS - 5)]
	      && TEXT_ROWS == 32);
	put_string("DONE", 20, 1);
	return 0;
}
