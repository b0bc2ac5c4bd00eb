/* The globals every part of the track declares, after check.h's and before any
 * other, so that they have the same addresses in every part. */
int value, result;
char marks[16];
