/* Part 4: a program with one global more than the others. */
#include "check.h"
#include "shared.h"
int extra;

main() {
	extra = 1;
	put_string("WRONG PART", 0, 1);
}
