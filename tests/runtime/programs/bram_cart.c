/* Backup memory from a cartridge program: no system card, so the entry
 * functions say so; the bytes themselves are reached (the emulator gives a
 * cartridge game the memory, formatted and unlocked). */
#include "check.h"

char buf[8];

main() {
	setup_values();
	put_string("BRAM CART", 1, 1);
	/* 0-1: no card to do the work */
	check(bm_format() == 7 && bm_free() == -1 && bm_check() == 7);
	check(bm_write(buf, "KDCART      ", 0, 4) == 7 && bm_read(buf, "KDCART      ", 0, 4) == 7
	      && bm_size("KDCART      ") == -1);
	/* 2-3: the memory's header, read and written as bytes */
	check(bm_rawread(0x8000) == 'H' && bm_rawread(0x8003) == 'M' && bm_rawread(0x8005) == 0x88);
	check(bm_rawwrite(0x8008, 0x5A) == 0 && bm_rawread(0x8008) == 0x5A && bm_rawwrite(0x8008, 0) == 0
	      && bm_rawread(0x8008) == 0);
	put_string("DONE", 20, 1);
}
