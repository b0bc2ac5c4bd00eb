/* Frames, sprites, fades, VRAM, screen widths, fonts and dots, each read back:
 * the sprite table and the characters through vram[], colours through
 * get_color. */
#include "check.h"

#defpal(words, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006)
#defchr(glyph, 0x5000, 0, 0x11111111, 0x10000001, 0x10000001, 0x10000001, 0x10000001, 0x10000001, 0x10000001, 0x11111111)

const int pal[] = { 0x1FF, 0x0A5, 0x1C0, 0, 7, 0x38, 0x1FF, 0x1FF, 1, 2, 3, 4, 5, 6, 7, 8 };
int results[24];

rec(ok) int ok; {
	results[nchk] = ok;
	check(ok);
}

/* The colour c at level l, worked out here as fade_color should. */
faded(c, l) int c, l; {
	return (((c >> 6) & 7) * l / 8 << 6) + (((c >> 3) & 7) * l / 8 << 3) + (c & 7) * l / 8;
}

main() {
	int f, i, ok;

	setup_values();
	put_string("SCREEN", 1, 1);
	/* 0: the frame counter follows vsync; wait_frame waits for a frame */
	f = frame_count();
	vsync(3);
	ok = frame_count() - f == 3;
	f = frame_count();
	wait_frame(f + 5);
	i = frame_count() - f;
	ok = ok && i >= 5 && i <= 6;
	f = frame_count();
	wait_frame(f - 2);
	rec(ok && frame_count() - f <= 1);
	/* 1: a sprite's place read back, also off the left of the screen */
	spr_set(3);
	spr_x(-10);
	spr_y(100);
	spr_set(4);
	spr_x(300);
	spr_y(-5);
	ok = spr_get_x() == 300 && spr_get_y() == -5;
	spr_set(3);
	rec(ok && spr_get_x() == -10 && spr_get_y() == 100);
	/* 2: spr_hide_all puts every sprite above the screen */
	spr_show(3);
	satb_update();
	ok = vram[0x7F00 + 12] == 164;
	spr_hide_all();
	satb_update();
	rec(ok && vram[0x7F00 + 12] == 0 && vram[0x7F00 + 63 * 4] == 0 && vram[0x7F00] == 0);
	/* 3: fade_color of one colour, at every level */
	ok = 1;
	for (i = 0; i <= 8; i++)
		if (fade_color(0x0A5, i) != faded(0x0A5, i) || fade_color(0x1FF, i) != faded(0x1FF, i)) ok = 0;
	rec(ok && fade_color(0x1FF, 4) == 0xDB && fade_color(0x1FF, 9) == 0x1FF && fade_color(0x1C0, 0) == 0);
	/* 4: fade_color of a run of 16 into the colour table, and no more */
	set_color(64, 0x123);
	fade_color(48, pal, 5);
	ok = 1;
	for (i = 0; i < 16; i++) if (get_color(48 + i) != faded(pal[i], 5)) ok = 0;
	fade_color(48, pal, 8);
	rec(ok && get_color(49) == 0x0A5 && get_color(64) == 0x123);
	/* 5: load_vram2 with the bank and the address apart (a call inside its
	 * arguments is refused, so the bank is fetched first) */
	f = bank(words);
	load_vram2(0x6300, words, f, 5);
	rec(vram[0x6300] == 1 && vram[0x6304] == 5 && vram[0x6305] == 0);
	/* 6: screen widths: the nearest one, read back */
	set_xres(320);
	ok = get_xres() == 320;
	set_xres(512);
	ok = ok && get_xres() == 512;
	set_xres(300);
	ok = ok && get_xres() == 320;
	set_xres(336, 1);
	ok = ok && get_xres() == 336;
	set_xres(100);
	rec(ok && get_xres() == 256);
	/* 7: a font of our own: one character at $5000, foreground colour 3 */
	set_font_color(3, 0);
	load_font(glyph, 1, 0x5000);
	ok = vram[0x5000] == 0xFFFF && vram[0x5001] == 0x8181 && vram[0x5008] == 0 && font_base == 0x500 - 32;
	set_font_color(1, 0);
	load_font(glyph, 1);
	ok = ok && vram[0x1000 + 1] == 0x0081 && font_base == 0x100 - 32;
	load_default_font();
	rec(ok && vram[0x1000] == 0);
	/* 8: dots on a screen of tiles of their own */
	gfx_init(0x2000);
	gfx_plot(10, 20, 5);
	gfx_plot(255, 223, 15);
	ok = gfx_point(10, 20) == 5 && gfx_point(11, 20) == 0 && gfx_point(255, 223) == 15;
	gfx_plot(10, 20, 0);
	results[8] = ok && gfx_point(10, 20) == 0;
	/* 9: lines both ways, with their ends */
	gfx_line(0, 0, 7, 3, 9);
	ok = gfx_point(0, 0) == 9 && gfx_point(7, 3) == 9 && gfx_point(8, 4) == 0;
	ok = ok && (gfx_point(3, 1) == 9 || gfx_point(3, 2) == 9) && gfx_point(0, 3) == 0;
	gfx_line(40, 10, 30, 10, 2);
	for (i = 30; i <= 40; i++) if (gfx_point(i, 10) != 2) ok = 0;
	gfx_line(50, 30, 50, 20, 4);
	for (i = 20; i <= 30; i++) if (gfx_point(50, i) != 4) ok = 0;
	results[9] = ok && gfx_point(50, 31) == 0;
	/* the dots replaced the BAT: back to text and draw all results */
	cls();
	put_string("SCREEN DONE", 20, 1);
	nchk = 0;
	for (i = 0; i < 10; i++) check(results[i]);
}
