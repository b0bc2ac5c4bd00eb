/* Backup memory, first run on an emulator with a fresh memory: format, two
 * entries written, read back, grown, walked and one deleted. The test then
 * reads the saved memory file, and bram_again.c runs on it. */
#include "check.h"
#include "bram.h"

char data[48];
char buf[64];
char name[12];

main() {
	int p;
	setup_values();
	put_string("BRAM SAVE", 1, 1);
	/* 0-2: an empty memory: 2048 bytes less the header, one entry head, the end word */
	check(bm_format() == 0);
	check(bm_free() == 2014);
	check(bm_check() == 0);
	/* 3-5: one entry written, one made; a name can be made once */
	fill(data, 40, 1);
	check(bm_write(data, "KDFIRST     ", 0, 40) == 0);
	check(bm_create("KDSECOND    ", 100) == 0);
	check(bm_create("KDSECOND    ", 10) == 4);
	/* 6-8: a write into the made entry; sizes */
	fill(data, 20, 50);
	check(bm_write(data, "KDSECOND    ", 10, 20) == 0);
	check(bm_size("KDFIRST     ") == 40);
	check(bm_size("KDSECOND    ") == 100);
	/* 9-11: read back, at an offset; zeroes where nothing was written */
	check(bm_read(buf, "KDFIRST     ", 0, 40) == 0 && same(buf, 40, 1));
	check(bm_read(buf, "KDSECOND    ", 10, 20) == 0 && same(buf, 20, 50));
	check(bm_read(buf, "KDSECOND    ", 0, 10) == 0 && all(buf, 10, 0));
	/* 12: a read past the end gives the bytes there are and leaves the rest */
	fill(buf, 20, 99);
	check(bm_read(buf, "KDSECOND    ", 95, 20) == 0 && all(buf, 5, 0) && same(buf + 5, 15, 99 + 35));
	/* 13: room taken: two entry heads and 140 data bytes */
	check(bm_free() == 2014 - 56 - 116);
	/* 14-15: the first entry grows past its end; the second, moved up, is intact */
	fill(data, 8, 40 * 7 + 1);
	check(bm_write(data, "KDFIRST     ", 40, 8) == 0 && bm_size("KDFIRST     ") == 48);
	check(bm_read(buf, "KDSECOND    ", 10, 20) == 0 && same(buf, 20, 50)
	      && bm_read(buf, "KDFIRST     ", 0, 48) == 0 && same(buf, 48, 1));
	/* 16-18: the entries walked: their addresses in the memory, then none */
	p = bm_getptr(0, name);
	check(p == 0x8010 && is_name(name, "KDFIRST     "));
	p = bm_getptr(p, name);
	check(p == 0x8010 + 64 && is_name(name, "KDSECOND    "));
	check(bm_getptr(p, name) == 0);
	/* 19-21: the first deleted, once; it is gone, the second moved down intact */
	check(bm_delete("KDFIRST     ") == 0);
	check(bm_delete("KDFIRST     ") == 1 && bm_size("KDFIRST     ") == -1
	      && bm_read(buf, "KDFIRST     ", 0, 4) == 1);
	check(bm_read(buf, "KDSECOND    ", 10, 20) == 0 && same(buf, 20, 50) && bm_check() == 0
	      && bm_getptr(0, name) == 0x8010);
	/* 22-24: the header as stored: "HUBM", the free pointer; raw access outside refused */
	check(bm_rawread(0x8000) == 'H' && bm_rawread(0x8003) == 'M'
	      && bm_rawread(0x8006) == 0x84 && bm_rawread(0x8007) == 0x80);
	check(bm_free() == 2014 - 116);
	check(bm_rawread(0x7FFF) == -1 && bm_rawwrite(0x7FFF, 1) == 6 && bm_rawwrite(0xA000, 1) == 6);
	/* 25: the memory ends at $87FF, whatever lies behind it in the bank */
	check(bm_rawread(0x87FF) == 0 && bm_rawread(0x8800) == -1 && bm_rawread(0x9FFF) == -1
	      && bm_rawwrite(0x8800, 'X') == 6 && bm_rawwrite(0x9FFF, 'X') == 6);
	put_string("DONE", 20, 1);
}
