/* Scrolling, for tests/console/runtime_scroll_test.py: every BAT row r reads
 * "ROW" and r in hex. First a still band of 16 lines over a background
 * scrolled to (8, 64), marked "SPLIT"; after RUN the whole screen scrolled to
 * (16, 8), marked "WHOLE". */
main() {
	int r;

	for (r = 0; r < 32; r++) {
		put_string("ROW", 0, r);
		put_hex(r, 2, 3, r);
	}
	scroll_split(16);
	scroll(8, 64);
	vsync(3);
	put_string("SPLIT", 20, 1);
	while (!(joy(0) & 0x08)) vsync();
	scroll_split(0);
	scroll(16, 8);
	vsync(3);
	put_string("WHOLE", 22, 1);
}
