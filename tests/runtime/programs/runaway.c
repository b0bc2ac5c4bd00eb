/* Recursion that pushes nothing uses only the hardware stack, which wraps round:
 * the next vertical blank finds it and halts with "STACK OVERFLOW". */
#include "check.h"

forever() { forever(); }

main() {
	setup_values();
	check(1);
	forever();
	check(0);
}
