/* Part 3: started by part 1 with a value in a global; starts part 1 again. */
#include "check.h"
#include "shared.h"

main() {
	marks[10] = cd_caller() == 1 && value == 1234;
	result = value * 3 + 1;
	cd_overlay(1);
	put_string("NOT BACK", 0, 1);
}
