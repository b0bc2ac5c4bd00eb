/* stddef.h: sizes and the null pointer. There are no structures, so no offsetof. */
#ifndef _STDDEF_H
#define _STDDEF_H

#ifndef _SIZE_T
#define _SIZE_T
typedef unsigned int size_t;
#endif
typedef int ptrdiff_t;
#ifndef NULL
#define NULL 0
#endif

#endif
