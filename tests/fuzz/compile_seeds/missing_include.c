
/*
 * Include lines that name absent files or lack quotes or a closing bracket, followed by one
 * declaration.
 */
#include "no_such_file.h"
#include <none.h>
#include no_quote.h
#include <unclosed.h
int a;
