
/*
 * Include lines for a header and for a C source file, followed by a single declaration.
 */
#include "self.h"
#include "test.c"
int a;
