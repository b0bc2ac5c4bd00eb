/* One block per check, 16 to a row from text row 4: green when the check
 * holds, red when it fails. The screen test counts the blocks. */
int nchk;

check(ok) int ok; {
	int v;
	if (nchk == 0) {
		set_color_rgb(17, 0, 7, 0);
		set_color_rgb(33, 7, 0, 0);
	}
	v = (font_base + 127) & 0xFFF;
	if (ok) v = v + 0x1000; else v = v + 0x2000;
	put_raw(v, (nchk & 15) * 2, 4 + (nchk >> 4) * 2);
	nchk++;
}

/* Values the compiler cannot see through. */
int seven, mthree, zero;

setup_values() {
	seven = 7;
	mthree = -3;
	zero = 0;
}
