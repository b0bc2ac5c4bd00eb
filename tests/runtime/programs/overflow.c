/* Recursion without end runs the software stack into the globals: the console
 * halts with a red screen and "STACK OVERFLOW" on the top line. */
#include "check.h"

deep(n) int n; {
	char big[100];
	big[0] = n;
	return deep(n + 1) + big[0];
}

main() {
	setup_values();
	check(1);
	deep(0);
	check(0);
}
