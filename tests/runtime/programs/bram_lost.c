/* Backup memory on a card that drops the last byte of every write: the
 * library's read-back sees it and says so. */
#include "check.h"
#include "bram.h"

char data[40];

main() {
	setup_values();
	put_string("BRAM LOST", 1, 1);
	fill(data, 40, 3);
	/* 0-2: a write of two chunks, of one byte, inside an entry: each caught */
	check(bm_format() == 0 && bm_write(data, "KDLOST      ", 0, 40) == 5);
	check(bm_write(data, "KDONE       ", 0, 1) == 5);
	check(bm_write(data, "KDLOST      ", 3, 2) == 5);
	/* 3: a new entry of zeroes loses nothing: it passes */
	check(bm_create("KDZERO      ", 50) == 0 && bm_check() == 0);
	put_string("DONE", 20, 1);
}
