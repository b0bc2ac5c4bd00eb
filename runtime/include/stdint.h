/* stdint.h: integers of a known width. int is 16 bits and char unsigned. */
#ifndef _STDINT_H
#define _STDINT_H

/* Plain char is unsigned on this target, so the signed 8-bit types spell out signed char, and the
   unsigned ones can use unsigned char. */
typedef signed char int8_t;
typedef unsigned char uint8_t;
/* int is 16 bits here, so the 16-bit, pointer-sized and widest types all reduce to int or unsigned
   int. */
typedef int int16_t;
typedef unsigned int uint16_t;
typedef int intptr_t;
typedef unsigned int uintptr_t;
typedef signed char int_least8_t;
typedef unsigned char uint_least8_t;
typedef int int_least16_t;
typedef unsigned int uint_least16_t;
/* The least and fast types take the same widths as the exact ones, so every width has one
   representation. */
typedef signed char int_fast8_t;
typedef unsigned char uint_fast8_t;
typedef int int_fast16_t;
typedef unsigned int uint_fast16_t;
typedef int intmax_t;
typedef unsigned int uintmax_t;

#define INT8_MIN (-128)
#define INT8_MAX 127
#define UINT8_MAX 255
#define INT16_MIN (-32767 - 1)
#define INT16_MAX 32767
#define UINT16_MAX 65535u
#define INTPTR_MIN (-32767 - 1)
#define INTPTR_MAX 32767
#define UINTPTR_MAX 65535u
#define INTMAX_MIN (-32767 - 1)
#define INTMAX_MAX 32767
#define UINTMAX_MAX 65535u
#define SIZE_MAX 65535u

/* int already holds any 8- or 16-bit constant, so these pass the literal through unchanged; only
   the unsigned forms paste a suffix, e.g. UINT16_C(65535) becomes 65535u. */
#define INT8_C(v) (v)
#define UINT8_C(v) (v)
#define INT16_C(v) (v)
#define UINT16_C(v) (v##u)
#define INTMAX_C(v) (v)
#define UINTMAX_C(v) (v##u)

/* The 32-bit types need a compiler that takes long. */
#ifdef __KELDRA_LONG__
typedef long int32_t;
typedef unsigned long uint32_t;
typedef long int_least32_t;
typedef unsigned long uint_least32_t;
typedef long int_fast32_t;
typedef unsigned long uint_fast32_t;
#define INT32_MIN (-2147483647L - 1)
#define INT32_MAX 2147483647L
#define UINT32_MAX 4294967295UL
/* The suffix makes the literal a long, e.g. INT32_C(70000) becomes 70000L. */
#define INT32_C(v) (v##L)
#define UINT32_C(v) (v##UL)
#endif

#endif
