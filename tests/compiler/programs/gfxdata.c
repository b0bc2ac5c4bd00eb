/* Data from #inc and #def directives, read back as far arrays and through the
 * pseudo-functions, and a character of its own drawn on the screen in a
 * palette of its own: four blue cells at text row 20, columns 10 to 13. */
#include "check.h"

#defpal(colors, 0x000, 0x007, 0x700, 0x070)
#defchr(block, 0x1400, 3, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111)
#incbin(raw, "raw.bin")

main() {
	int i, cell, addr;
	setup_values();
	check(vram(block) > 0x13FF && vram(block) < 0x1401);
	check(pal(block) > 2 && pal(block) < 4);
	check(bank(block) == bank(colors) && bank(raw) > 0);
	/* colours are stored as green * 64 + red * 8 + blue */
	check(colors[1] > 6 && colors[1] < 8);
	check(colors[2] > 55 && colors[2] < 57);
	check(colors[3] > 447 && colors[3] < 449);
	check(raw[0] == 1 && raw[3] == 4 && raw[7] == 0x80);
	check(raw[7] > 0x7F && raw[7] < 0x81);
	set_bgpal(3, colors);
	addr = vram(block);
	load_vram(addr, block, 16);
	cell = (pal(block) << 12) + (vram(block) >> 4);
	for (i = 0; i < 4; i++)
		put_raw(cell, 10 + i, 20);
	put_string("DONE", 20, 1);
}
