/* A division by zero halts with a red screen and "DIVISION BY ZERO" on the top line. */
#include "check.h"

main() {
	int r;
	setup_values();
	check(1);
	r = seven / zero;
	check(0);
}
