/* The picture of examples/pce/picture.asm shown from C: characters, palettes
 * and the BAT converted by the #inc directives and loaded by library calls;
 * the other directives and pseudo-functions are assembled and run too. */
#incchr(chars, "picture.pcx", 0, 0, 32, 28)
#incpal(pals, "picture.pcx")
#incpal(spal, "picture.pcx", 14)
#incbat(bat, "picture.pcx", 0x1000, 0, 0, 32, 28)
#incspr(sprites, "picture.pcx", 0, 224, 4, 1)
#inctile(tiles, "picture.pcx", 0, 0, 2, 2)
#defspr(ball, 0x5400, 0, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32)

main() {
	int x;
	set_bgpal(0, pals, 16);
	set_sprpal(0, spal);
	load_sprites(0x5000, sprites, 4);
	load_vram(0x1000, chars, 0x3800);
	load_bat(0, bat, 32, 28);
	x = bank(tiles) + vram(ball) + pal(ball);
	for (;;) vsync();
}
