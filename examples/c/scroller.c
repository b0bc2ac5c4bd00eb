/* scroller.c - a level of tiles that scrolls under a still status line, fades
 * in and out, and counts a decimal score.
 * Build: keldra scroller.c   (the pictures come from scroller_art.py)
 *
 * RUN starts the run: the view moves right a dot a frame and every column of
 * tiles that comes into view is loaded from the map; each is worth 10 points.
 * At the level's end the screen fades out and the run begins again. */

#define RUN 0x08
#define MAP_W 64
#define MAP_H 13
#define LAST_X ((MAP_W - 16) * 16)

#asm
	.data
_tiles:	.inctile "scroller_tiles.pcx"
_level:	.incmap "scroller_map.pcx", _tiles
_tilepal:
	.db 0, 0, 0, 0
	.code
#endasm

extern int tiles[];
extern char level[], tilepal[];

/* palette 0: the tiles; palette 1: the status text */
const int colors[] = { 0x000, 0x157, 0x189, 0x0A9, 0x1F8, 0x038, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
const int text[] = { 0x000, 0x1FF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

char score[7];

fade(from, to) int from, to; {
	int l, step;
	step = 1;
	if (to < from) step = -1;
	for (l = from; l != to + step; l = l + step) {
		vsync(2);
		fade_color(0, colors, l);
		fade_color(16, text, l);
	}
}

/* The first screen and the column after it, the status line, the score. */
start() {
	int x;
	scroll(0, 0);
	for (x = 0; x < 17; x++) load_map(x, 1, x, 0, 1, MAP_H);
	bcd_set(score, 0);
	put_string("SCORE", 1, 0);
	put_bcd(score, 7, 0);
	put_string("PRESS RUN  ", 18, 0);
}

main() {
	int x, col;

	fade_color(0, colors, 0);
	fade_color(16, text, 0);
	load_default_font(1);
	cls();
	set_tile_data(tiles, 4, tilepal);
	map_load_tile();
	set_map_data(level, MAP_W, MAP_H);
	bcd_init(score, 6);
	/* the top 16 lines (text rows 0 and 1) stay; the level lies in tile rows 1 to 13 */
	scroll_split(16);
	for (;;) {
		start();
		fade(0, 8);
		while (!(joy(0) & RUN)) vsync();
		put_string("GO!        ", 18, 0);
		for (x = 0; x < LAST_X; x++) {
			vsync();
			scroll(x, 0);
			/* a new column of tiles each 16 dots, loaded before it shows */
			if ((x & 15) == 0) {
				col = (x >> 4) + 17;
				if (col < MAP_W) load_map(col & 31, 1, col, 0, 1, MAP_H);
				bcd_add(score, 10);
				put_bcd(score, 7, 0);
			}
		}
		put_string("THE END    ", 18, 0);
		vsync(60);
		fade(8, 0);
	}
}
