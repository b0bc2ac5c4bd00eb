/* Backup memory whose header or chain of entries is unsound (changed here byte
 * by byte): the library refuses it itself, whatever a card would trust. Built
 * as a cartridge and as a CD program. One 4-byte entry: $8010-$8023, the end
 * word at $8024. */
#include "check.h"
#include "bram.h"

char buf[8];
char name[12];

/* nothing works on it, nothing is changed in it */
refused() {
	return bm_check() == 255 && bm_free() == -1 && bm_size("KDHEAD      ") == -1
	       && bm_read(buf, "KDHEAD      ", 0, 4) == 255 && bm_write(buf, "KDHEAD      ", 0, 4) == 255
	       && bm_write(buf, "KDNEW       ", 0, 4) == 255 && bm_create("KDNEW       ", 4) == 255
	       && bm_delete("KDHEAD      ") == 255 && bm_getptr(0, name) == 0
	       && bm_rawread(0x8028) == 0 && bm_rawread(0x8033) == 0;
}

/* byte at addr changed to v: refused; put back: sound again */
broken(addr, v) int addr, v; {
	int was, ok;
	was = bm_rawread(addr);
	bm_rawwrite(addr, v);
	ok = refused() && bm_rawread(addr) == v;
	bm_rawwrite(addr, was);
	return ok && bm_check() == 0 && bm_free() == 2014 - 20;
}

main() {
	int i;
	setup_values();
	put_string("BRAM HEADER", 1, 1);
	for (i = 0; i < 4; i++)
		buf[i] = i + 1;
	/* 0: sound */
	check(bm_format() == 0 && bm_write(buf, "KDHEAD      ", 0, 4) == 0 && bm_check() == 0);
	/* 1-3: the end pointer past the 2 KB: $A000, $8801, $8900 */
	check(broken(0x8005, 0xA0));
	check(broken(0x8004, 0x01));
	check(broken(0x8005, 0x89));
	/* 4-5: the first free byte inside the entry, or before the first entry */
	check(broken(0x8006, 0x23));
	check(broken(0x8007, 0x7F));
	/* 6-7: an entry shorter than its head; one that runs past the first free byte */
	check(broken(0x8010, 15));
	check(broken(0x8010, 22));
	/* 8: no zero word at the first free byte */
	check(broken(0x8025, 1));
	/* 9: a smaller memory is sound */
	bm_rawwrite(0x8005, 0x87);
	check(bm_check() == 0 && bm_free() == 2014 - 20 - 256);
	/* 10: formatting mends the end pointer */
	bm_rawwrite(0x8005, 0xA0);
	check(bm_format() == 0 && bm_rawread(0x8005) == 0x88 && bm_free() == 2014 && bm_check() == 0);
	put_string("DONE", 20, 1);
}
