/* The checks of the modern-C programs: on the console one block per check
 * (check.h); built with cc65 for sim65 they are counted on the host instead,
 * so that both compilers are held to the same expected values. */
#ifdef __SIM6502__
#include <stdio.h>
#include <stdlib.h>
int nchk, nbad;
int seven, mthree, zero;
void check(int ok) {
	if (!ok) {
		printf("check %d failed\n", nchk);
		nbad++;
	}
	nchk++;
}
void setup_values(void) { seven = 7; mthree = -3; zero = 0; }
#define put_string(s, x, y) (printf("%d checks, %d failed\n", nchk, nbad), exit(nbad != 0))
#else
#include "check.h"
#endif
