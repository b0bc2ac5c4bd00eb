/* Backup memory, third run, on a memory whose entry the test damaged (one data
 * byte changed in the saved file): the damage is reported and its bytes are not
 * handed out; a memory without its header is refused until it is formatted. */
#include "check.h"
#include "bram.h"

char buf[64];

main() {
	int i;
	setup_values();
	put_string("BRAM DAMAGED", 1, 1);
	/* 0-2: the damaged entry: listed, but its checksum does not hold */
	check(bm_size("KDSECOND    ") == 100);
	check(bm_check() == 2);
	for (i = 0; i < 30; i++)
		buf[i] = 0xEE;
	check(bm_read(buf, "KDSECOND    ", 10, 20) == 2 && all(buf, 20, 0) && buf[20] == 0xEE);
	/* 3: a write into it is refused: a new checksum would vouch for the damage */
	check(bm_write(buf, "KDSECOND    ", 0, 4) == 2 && bm_check() == 2);
	/* 4-6: the header broken by hand: every call refuses, nothing is written */
	check(bm_rawwrite(0x8000, 'X') == 0);
	check(bm_free() == -1 && bm_check() == 255 && bm_size("KDSECOND    ") == -1);
	check(bm_read(buf, "KDSECOND    ", 0, 4) == 255 && bm_write(buf, "KDNEW       ", 0, 4) == 255
	      && bm_create("KDNEW       ", 4) == 255 && bm_delete("KDSECOND    ") == 255
	      && bm_rawread(0x8000) == 'X' && bm_rawread(0x8010) == 116);
	/* 7-9: formatted again: empty; a new entry to show that this run was saved */
	check(bm_format() == 0 && bm_free() == 2014 && bm_check() == 0);
	check(bm_size("KDSECOND    ") == -1);
	for (i = 0; i < 4; i++)
		buf[i] = i + 1;
	check(bm_write(buf, "KDTHIRD     ", 0, 4) == 0);
	put_string("DONE", 20, 1);
}
