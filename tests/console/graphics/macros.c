/* Background, palettes and sprites put on the screen by the graphics
 * pseudo-functions; graphics_macros_test.py draws the pictures and checks the
 * screen. bg.pcx is the whole screen: 8 x 8 characters in background palettes
 * 0 to 4, of which 1 and 2 are decoys that set_bgpal replaces afterwards;
 * palette 5 is set before load_background and must survive it. small.pcx,
 * 4 x 2 characters in palettes 0 and 3, then covers the top left corner. */
#incchr(chars, "bg.pcx")
#incpal(bgpal, "bg.pcx")
#incbat(bat, "bg.pcx", 0x2000)
#incchr(smallchars, "small.pcx")
#incpal(smallpal, "small.pcx")
#incbat(smallbat, "small.pcx", 0x5800)
#incpal(fix, "pal.pcx", 0, 2)
#incpal(p5, "pal.pcx", 2)
#incspr(spr, "spr.pcx", 0, 0, 3, 1)
#incpal(sprpal, "spr.pcx", 0, 2)
#incpal(sprpal3, "spr.pcx", 2)

#define SPRITES 0x6000

const int xs[4] = { 40, 120, 200, 64 };
const int ys[4] = { 50, 100, 30, 150 };
const int pals[4] = { 1, 2, 3, 1 };

main()
{
	int i, first, col, row;

	first = 3;
	set_bgpal(5, p5);
	load_background(chars, bgpal, bat, 32, 28);
	load_background(smallchars, smallpal, smallbat, 4, 2);
	set_bgpal(1, fix, 2);
	set_sprpal(1, sprpal, 2);
	set_sprpal(3, sprpal3);
	load_sprites(SPRITES, spr, 3);
	/* two cells show their own character in palette 5; first has to
	 * have come through the expansions unchanged */
	for (i = 0; i < 2; i++) {
		col = first + i * 20;
		row = 20 + i;
		put_raw(0x5000 + 0x200 + row * 32 + col, col, row);
	}
	/* sprite 3 shows the pattern after the three loaded: nothing */
	for (i = 0; i < 4; i++) {
		spr_set(i);
		spr_x(xs[i]);
		spr_y(ys[i]);
		spr_pattern(SPRITES + i * 64);
		spr_pal(pals[i]);
		spr_pri(1);
	}
	satb_update();
	for (;;)
		vsync();
}
