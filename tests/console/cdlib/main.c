/* Part 1 of a track of five: reads part 2's sectors into far and video memory,
 * asks for parts that are not there, then runs part 3, which starts this one
 * again with a value; the second run shows every check. */
#include "check.h"
#include "shared.h"
#incbin(space, "space.bin")

/* byte i of sector k of part 2 */
pat(k, i) int k, i; { return (i * 7 + k * 29 + 3) & 255; }
patw(k, i) int k, i; { return pat(k, i) + (pat(k, i + 1) << 8); }

first() {
	int i, ok;
	marks[0] = cd_loaddata(2, 1, space, 9000) == 0;
	ok = 1;
	for (i = 0; i < 9000; i = i + 97)
		if (space[i] != pat(1 + (i >> 11), i & 2047)) ok = 0;
	marks[1] = ok && space[8191] == pat(4, 2047) && space[8192] == pat(5, 0)
		&& space[8999] == pat(5, 8999 & 2047) && space[9000] == 0;
	marks[2] = cd_loadvram(2, 1, 0x5000, 4096) == 0;
	marks[3] = vram[0x5000] == patw(1, 0) && vram[0x53FF] == patw(1, 2046)
		&& vram[0x5400] == patw(2, 0) && vram[0x57FF] == patw(2, 2046) && vram[0x5800] == 0;
	/* parts that are not there, or not that long */
	marks[4] = cd_loaddata(9, 0, space, 16) == 1 && cd_loadvram(60, 0, 0x5000, 2) == 1;
	marks[5] = cd_loaddata(2, 5, space, 2049) == 1 && cd_loadvram(2, 6, 0x5000, 1) == 1
		&& space[0] == pat(1, 0);
	marks[6] = cd_loaddata(2, 5, space, 2048) == 0 && space[0] == pat(5, 0);
	/* no such part, a part that is not a program, one with other globals */
	marks[7] = cd_overlay(9) == 1 && cd_overlay(2) == 1 && cd_overlay(4) == 3;
	marks[8] = cd_caller() == 0;
	value = 1234;
	cd_overlay(3);
}

main() {
	int i;
	setup_values();
	if (cd_caller() == 0)
		first();
	for (i = 0; i < 9; i++)
		check(marks[i]);
	check(cd_caller() == 3);
	check(result == 3703);
	check(marks[10]);
	put_string("DONE", 20, 1);
}
