/* stdbool.h: bool is a byte (__bool_true_false_are_defined is longer than the 25
   characters a name keeps, and is left out). A store keeps the low byte of the value, so write
   (x != 0) where a value other than 0 or 1 must become true. */
#ifndef _STDBOOL_H
#define _STDBOOL_H

#define bool unsigned char
#define true 1
#define false 0

#endif
