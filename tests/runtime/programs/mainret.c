/* Returning from main halts quietly: the screen stays as main left it. */
#include "check.h"

main() {
	setup_values();
	check(1);
	put_string("RETURNED", 1, 1);
	return 5;
}
