/* Backup memory, second run on what bram_save.c left: the remaining entry is
 * found; a memory filled up refuses what does not fit and stays as it was. */
#include "check.h"
#include "bram.h"

char buf[64];
char name[12];

/* the entry that bram_save.c left, whole */
second_intact() {
	return bm_size("KDSECOND    ") == 100 && bm_read(buf, "KDSECOND    ", 10, 20) == 0
	       && same(buf, 20, 50) && bm_check() == 0;
}

main() {
	setup_values();
	put_string("BRAM AGAIN", 1, 1);
	/* 0-2: what the first run left */
	check(second_intact());
	check(bm_size("KDFIRST     ") == -1 && bm_getptr(0x8010, name) == 0);
	check(bm_free() == 1898);
	/* 3-4: one byte too many, as a new entry and as a write: refused, nothing made */
	check(bm_create("KDFILL      ", 1899) == 3 && bm_size("KDFILL      ") == -1);
	check(bm_write(0x4000, "KDFILL      ", 0, 1899) == 3 && bm_size("KDFILL      ") == -1
	      && bm_free() == 1898);
	/* 5-6: exactly what fits; then the memory is full */
	check(bm_create("KDFILL      ", 1898) == 0 && bm_size("KDFILL      ") == 1898);
	check(bm_free() == 0);
	/* 7-9: a full memory refuses a new entry and an entry's growth, and keeps both;
	 * a write inside an entry still goes (the test finds the 77 in the saved file) */
	check(bm_create("KDMORE      ", 0) == 3 && bm_write(buf, "KDMORE      ", 0, 1) == 3
	      && bm_size("KDMORE      ") == -1);
	check(bm_write(buf, "KDSECOND    ", 100, 1) == 3 && second_intact());
	buf[0] = 77;
	check(bm_write(buf, "KDSECOND    ", 99, 1) == 0 && second_intact()
	      && bm_size("KDFILL      ") == 1898 && bm_read(buf, "KDFILL      ", 1890, 8) == 0);
	/* 10: the filler goes; the room is back */
	check(bm_delete("KDFILL      ") == 0 && bm_free() == 1898 && second_intact());
	put_string("DONE", 20, 1);
}
