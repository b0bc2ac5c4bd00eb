/* Backup memory from a cartridge program on the memory the emulator gives a
 * cartridge game (formatted, unlocked): the library does the system card's
 * work itself. The test finds the entry in the saved file. */
#include "check.h"
#include "bram.h"

char buf[8];
char name[12];

main() {
	setup_values();
	put_string("BRAM CART", 1, 1);
	/* 0-1: the emulator's fresh memory, as it is */
	check(bm_check() == 0 && bm_free() == 2014 && bm_getptr(0, name) == 0);
	check(bm_rawread(0x8000) == 'H' && bm_rawread(0x8003) == 'M' && bm_rawread(0x8005) == 0x88);
	/* 2: raw bytes written and read back */
	check(bm_rawwrite(0x8008, 0x5A) == 0 && bm_rawread(0x8008) == 0x5A && bm_rawwrite(0x8008, 0) == 0
	      && bm_rawread(0x8008) == 0);
	/* 3: an entry, without formatting */
	fill(buf, 8, 9);
	check(bm_write(buf, "KDCART      ", 0, 8) == 0 && bm_size("KDCART      ") == 8 && bm_free() == 2014 - 24);
	put_string("DONE", 20, 1);
}
