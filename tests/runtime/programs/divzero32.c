/* div32 by a zero number halts as the 16-bit division does; one whose low word
 * alone is zero divides. */
#include "check.h"

int x[2], y[2];

main() {
	setup_values();
	x[0] = 7;
	y[1] = 1;
	div32(x, y);
	check(x[0] == 0 && x[1] == 0);
	y[1] = 0;
	div32(x, y);
	check(0);
}
