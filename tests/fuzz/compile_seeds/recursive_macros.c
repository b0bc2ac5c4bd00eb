
/* Macros that expand into each other or into themselves, used in an array size and in an
   expression. */
#define a b
#define b a
#define c c c
int x[a];
f() { return a + c; }
