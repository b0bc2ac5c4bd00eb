/* Library functions, each checked by reading back what it wrote: the BAT and
 * the sprite table through vram[], colours through get_color. */
#include "check.h"

#defpal(cols, 0x700, 0x070, 0x007, 0x777)
#defpal(words, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006)

char buf[8];
int results[40];

/* Results are kept, so that they can be drawn again after the cls checks. */
rec(ok) int ok; {
	results[nchk] = ok;
	check(ok);
}

/* The BAT value of character c as put_* writes it. */
chr(c) int c; { return font_base + c; }

bat(x, y) int x, y; { return vram[y * 64 + x]; }

main() {
	int a, t;

	setup_values();
	put_string("LIBRARY", 1, 1);
	/* 0: text */
	put_char('Q', 1, 20);
	rec(bat(1, 20) == chr('Q'));
	put_char('R', vram_addr(2, 20));
	rec(bat(2, 20) == chr('R'));
	put_digit(11, 3, 20);
	rec(bat(3, 20) == chr('B'));
	put_digit(7, vram_addr(4, 20));
	rec(bat(4, 20) == chr('7'));
	put_raw(0x1234, 5, 20);
	rec(bat(5, 20) == 0x1234);
	put_raw(0x2345, vram_addr(6, 20));
	rec(bat(6, 20) == 0x2345);
	put_string("AB", 7, 20);
	rec(bat(7, 20) == chr('A') && bat(8, 20) == chr('B'));
	put_string("CD", vram_addr(9, 20));
	rec(bat(10, 20) == chr('D'));
	/* 8: numbers */
	put_number(-305, 6, 1, 21);
	rec(bat(1, 21) == chr(' ') && bat(3, 21) == chr('-') && bat(6, 21) == chr('5'));
	put_number(42, 2, vram_addr(8, 21));
	rec(bat(8, 21) == chr('4') && bat(9, 21) == chr('2'));
	put_hex(0xBEEF, 4, 11, 21);
	rec(bat(11, 21) == chr('B') && bat(14, 21) == chr('F'));
	put_hex(10, 3, vram_addr(16, 21));
	rec(bat(16, 21) == chr('0') && bat(18, 21) == chr('A'));
	put_number(0, 1, 20, 21);
	rec(bat(20, 21) == chr('0'));
	/* 13: colours */
	set_color_rgb(100, 5, 3, 1);
	rec(get_color(100) == 3 * 64 + 5 * 8 + 1);
	set_color(101, 0x1AB);
	rec(get_color(101) == 0x1AB);
	load_palette(10, cols, 1);
	rec(get_color(160) == 56 && get_color(161) == 448 && get_color(163) == 511);
	set_bgpal(11, cols);
	rec(get_color(176) == 56 && get_color(178) == 7);
	/* 17: video memory and far data */
	load_vram(0x6000, words, 6);
	rec(vram[0x6000] == 1 && vram[0x6005] == 6);
	a = vram_addr(0, 30);
	load_bat(a, words, 2, 2);
	rec(bat(0, 30) == 1 && bat(1, 30) == 2 && bat(0, 31) == 3 && bat(1, 31) == 4);
	farmemget(buf, words, 4);
	rec(buf[0] == 1 && buf[1] == 0 && buf[2] == 2);
	rec(farpeekb(words) == 1 && words[5] == 6);
	/* 21: the video data port: the address, then register 2 */
	vdc[0] = 0x6100;
	vreg(2);
	*vram = 0x77;
	*vram = 0x78;
	rec(vram[0x6100] == 0x77 && vram[0x6101] == 0x78);
	vram[0x6200] = 0x1234;
	rec(vram[0x6200] == 0x1234);
	/* 23: frames */
	t = 0;
	vsync();
	vsync(3);
	rec(1);
	/* 24: sprites */
	spr_set(5);
	spr_x(10);
	spr_y(20);
	spr_pattern(0x5000);
	spr_pal(3);
	spr_pri(1);
	spr_ctrl(0x31, 0x11);
	satb_update();
	a = 0x7F00 + 5 * 4;
	rec(vram[a] == 84 && vram[a + 1] == 42);
	rec(vram[a + 2] == 0x280);
	rec(vram[a + 3] == 0x1183);
	spr_hide();
	satb_update(6);
	rec(vram[a] == 0);
	spr_show(5);
	satb_update();
	rec(vram[a] == 84);
	/* 30: memory */
	poke(buf + 4, 0x3C);
	rec(buf[4] == 0x3C);
	pokew(buf + 5, 0x1357);
	rec(buf[5] == 0x57 && buf[6] == 0x13);
	/* 32: cls */
	cls();
	rec(bat(1, 20) == chr(' ') && bat(63, 31) == chr(' '));
	cls(0x0123);
	rec(bat(0, 0) == 0x0123);
	cls();
	put_string("LIBRARY", 1, 1);
	put_string("DONE", 20, 1);
	/* draw the results again, which cls wiped */
	t = nchk;
	nchk = 0;
	while (nchk < t) check(results[nchk]);
}
