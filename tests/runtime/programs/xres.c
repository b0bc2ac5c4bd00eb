/* Screen widths, for tests/console/runtime_xres_test.py: 320 dots marked
 * "NARROW", then after RUN 512 dots with "WIDE" in the BAT's last columns. */
main() {
	set_xres(320);
	put_string("NARROW", 0, 2);
	while (!(joy(0) & 0x08)) vsync();
	set_xres(512, 1);
	cls();
	put_string("LEFT", 0, 2);
	put_string("WIDE", 60, 2);
}
