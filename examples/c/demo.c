/* demo.c - text in three colours and a ball that the pad moves.
 * Build: keldra demo.c   (writes demo.s and demo.pce) */

#define JOY_UP    0x10
#define JOY_RIGHT 0x20
#define JOY_DOWN  0x40
#define JOY_LEFT  0x80

#define BALL_VRAM 0x5000

/* The ball, 16 x 16: one word of pixels per row, leftmost pixel in bit 15. */
const int ball[] = {
	0x07E0, 0x1FF8, 0x3FFC, 0x7FFE, 0x7FFE, 0xFFFF, 0xFFFF, 0xFFFF,
	0xFFFF, 0xFFFF, 0xFFFF, 0x7FFE, 0x7FFE, 0x3FFC, 0x1FF8, 0x07E0
};
const int shine[] = {
	0, 0, 0x0C00, 0x1E00, 0x1E00, 0x0C00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
};

/* A sprite pattern is four planes of 16 rows; the pixel's colour is the
 * number its bits make across the planes. */
make_ball() {
	int i;
	vdc[0] = BALL_VRAM;		/* VRAM write address */
	for (i = 0; i < 16; i++) vdc[2] = ball[i];
	for (i = 0; i < 16; i++) vdc[2] = shine[i];
	for (i = 0; i < 32; i++) vdc[2] = 0;
}

main() {
	int x, y, pad;

	set_color_rgb(17, 0, 6, 7);	/* text palette 1: sky blue */
	set_color_rgb(33, 7, 4, 0);	/* text palette 2: orange */
	set_color_rgb(257, 7, 6, 0);	/* sprite palette 0: a yellow ball */
	set_color_rgb(259, 7, 7, 7);	/* with a white shine */

	load_default_font(1);
	put_string("WRIGHT C DEMO", 9, 3);
	load_default_font(2);
	put_string("MOVE THE BALL WITH THE PAD", 3, 6);
	load_default_font(0);
	put_string("X", 3, 25);
	put_string("Y", 12, 25);

	make_ball();
	x = 120;
	y = 104;
	spr_set(0);
	spr_pattern(BALL_VRAM);
	spr_pal(0);
	spr_pri(1);
	for (;;) {
		pad = joy(0);
		if (pad & JOY_UP) y--;
		if (pad & JOY_DOWN) y++;
		if (pad & JOY_LEFT) x--;
		if (pad & JOY_RIGHT) x++;
		if (x < 0) x = 0;
		if (x > 240) x = 240;
		if (y < 64) y = 64;
		if (y > 192) y = 192;
		spr_x(x);
		spr_y(y);
		satb_update();
		put_number(x, 3, 5, 25);
		put_number(y, 3, 14, 25);
		vsync();
	}
}
