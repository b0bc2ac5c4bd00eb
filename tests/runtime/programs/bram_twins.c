/* Backup memory holding two entries of one name, as another program may leave
 * it (made here by renaming an entry byte by byte): every entry is checked, not
 * just the first of a name, and deleting one of two is no error. Built as a
 * cartridge and as a CD program. */
#include "check.h"
#include "bram.h"

char data[8];
char buf[8];
char name[12];

/* two 8-byte entries, at $8010 and $8028; the second's name byte 6 ('B') is
 * at $8032, its checksum at $802A */
two() {
	check(bm_format() == 0);
	fill(data, 8, 1);
	bm_write(data, "KDTWINA     ", 0, 8);
	fill(data, 8, 2);
	bm_write(data, "KDTWINB     ", 0, 8);
	bm_rawwrite(0x8032, 'A');
}

main() {
	int c;
	setup_values();
	put_string("BRAM TWINS", 1, 1);
	/* 0-5: the second twin damaged (its name is in its checksum) */
	two();
	check(bm_check() == 2);
	check(bm_read(buf, "KDTWINA     ", 0, 8) == 0 && same(buf, 8, 1));
	check(bm_delete("KDTWINA     ") == 0);
	check(bm_read(buf, "KDTWINA     ", 0, 8) == 2 && bm_check() == 2
	      && bm_getptr(0, name) == 0x8010 && is_name(name, "KDTWINA     "));
	check(bm_delete("KDTWINA     ") == 0 && bm_check() == 0 && bm_delete("KDTWINA     ") == 1
	      && bm_free() == 2014);
	/* 6-10: both sound: the checksum mended for the renaming ('B' to 'A': the sum
	 * is one less) */
	two();
	c = bm_rawread(0x802A) + (bm_rawread(0x802B) << 8) + 1;
	bm_rawwrite(0x802A, c & 255);
	bm_rawwrite(0x802B, (c >> 8) & 255);
	check(bm_check() == 0 && bm_read(buf, "KDTWINA     ", 0, 8) == 0 && same(buf, 8, 1));
	check(bm_delete("KDTWINA     ") == 0 && bm_read(buf, "KDTWINA     ", 0, 8) == 0
	      && same(buf, 8, 2) && bm_check() == 0);
	check(bm_delete("KDTWINA     ") == 0 && bm_delete("KDTWINA     ") == 1);
	check(bm_free() == 2014 && bm_getptr(0, name) == 0);
	put_string("DONE", 20, 1);
}
