#include "test.c"
int a;
