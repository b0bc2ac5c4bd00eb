/* stdlib.h: what of it the library has. There is no heap (malloc, free), no exit
   (main returning stops the console) and no conversion of strings to numbers. */
#ifndef _STDLIB_H
#define _STDLIB_H

#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
#ifndef NULL
#define NULL 0
#endif

#define RAND_MAX 32767

int abs(int n);
int rand(void);
void srand(unsigned int seed);

#endif
