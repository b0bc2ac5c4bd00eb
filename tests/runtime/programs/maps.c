/* Tile maps, read back from the BAT: tiles of 2 x 2 characters in their
 * palettes, the places that wrap round the BAT, a map from an FMP file with
 * and without wrapping, a map in RAM, the table scan. */
#include "check.h"

#incbin(tiles, "maptiles.bin")
#incbin(tilepal, "mappal.bin")
#incbin(level, "map.fmp")

char ram[12];
const char wanted[] = { 2, 7, 3 };
int results[24];

rec(ok) int ok; {
	results[nchk] = ok;
	check(ok);
}

/* The BAT value of the top-left character of tile t at VRAM $2000. */
entry(t) int t; { return 0x200 + t * 4 + (t << 12); }

/* Whether tile place (x, y) shows tile t: its four cells. */
shows(x, y, t) int x, y, t; {
	int a, e;
	a = y * 128 + x * 2;
	e = entry(t);
	return vram[a] == e && vram[a + 1] == e + 1 && vram[a + 64] == e + 2 && vram[a + 65] == e + 3;
}

main() {
	int x, y, t, ok;

	setup_values();
	set_tile_data(tiles, 4, tilepal);
	map_load_tile();
	/* 0: the tiles in VRAM from $2000: tile 2 has colour 3, planes 0 and 1 */
	rec(vram[0x2000 + 2 * 64] == 0xFFFF && vram[0x2000 + 2 * 64 + 8] == 0 && vram[0x2000 + 64] == 0xFF00);
	/* 1: put_tile by place and by BAT address */
	put_tile(3, 5, 2);
	put_tile(1, 2 * 128 + 6 * 2);
	rec(shows(5, 2, 3) && shows(6, 2, 1));
	/* 2: places wrap round the BAT's 32 x 16 */
	put_tile(2, 33, 17);
	rec(shows(1, 1, 2));
	/* 3: get_tile on the FMP map, inside and outside */
	set_map_data(level, 20, 3);
	rec(get_tile(0, 0) == 0 && get_tile(5, 1) == 2 && get_tile(19, 2) == 1 && get_tile(20, 0) == 0 && get_tile(0, 3) == 0);
	/* 4: load_map: a block of the map to places that wrap */
	load_map(30, 8, 17, 1, 4, 2);
	rec(shows(30, 8, 2) && shows(31, 8, 3) && shows(0, 8, 0) && shows(1, 8, 0) && shows(0, 9, 1) && shows(1, 9, 0));
	/* 5: past the map's edge without wrap: tile 0; with wrap: the map again */
	load_map(10, 12, 19, 2, 2, 1);
	ok = shows(10, 12, 1) && shows(11, 12, 0);
	set_map_data(level, 20, 3, 1);
	load_map(10, 12, 19, 2, 2, 1);
	ok = ok && shows(11, 12, 2) && get_tile(21, 4) == 2;
	rec(ok);
	/* 6: a map in RAM, which the program changes */
	set_map_data(level, 4, 3);
	set_map_data(ram);
	ram[5] = 3;
	rec(get_tile(1, 1) == 3 && get_tile(0, 0) == 0);
	ram[5] = 1;
	load_map(0, 14, 1, 1, 1, 1);
	rec(shows(0, 14, 1));
	/* 8: scan_map_table finds listed tiles row by row, then -1 */
	set_map_data(level, 20, 3);
	x = 0;
	y = 0;
	t = scan_map_table(wanted, &x, &y);
	ok = t == 3 && x == 3 && y == 0;
	x++;
	t = scan_map_table(wanted, &x, &y);
	ok = ok && t == 3 && x == 7 && y == 0;
	x = 19;
	y = 2;
	t = scan_map_table(wanted, &x, &y);
	ok = ok && t == -1 && x == 19 && y == 2;
	rec(ok);
	/* 9: map_load_tile with an address, and with a count */
	map_load_tile(0x3000);
	put_tile(1, 20, 14);
	ok = vram[20 * 2 + 14 * 128] == 0x300 + 4 + 0x1000 && vram[0x3000 + 64] == 0xFF00;
	vram[0x4000 + 64] = 0x1234;
	map_load_tile(0x4000, 1);
	rec(ok && vram[0x4000] == 0x00FF && vram[0x4000 + 64] == 0x1234);
	put_string("MAPS DONE", 20, 1);
	t = nchk;
	nchk = 0;
	while (nchk < t) check(results[nchk]);
}
