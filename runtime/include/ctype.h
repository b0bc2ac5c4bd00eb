/* ctype.h: the character classes that one comparison decides, as macros that
   read their argument once (so isdigit(*p++) is safe). isalnum, isspace,
   isxdigit, ispunct, iscntrl, toupper and tolower need two, and are not here. */
#ifndef _CTYPE_H
#define _CTYPE_H

#define isdigit(c) ((unsigned int)((c) - '0') < 10u)
#define isupper(c) ((unsigned int)((c) - 'A') < 26u)
#define islower(c) ((unsigned int)((c) - 'a') < 26u)
#define isalpha(c) ((unsigned int)(((c) | 32) - 'a') < 26u)
#define isprint(c) ((unsigned int)((c) - ' ') < 95u)
#define isgraph(c) ((unsigned int)((c) - '!') < 94u)

#endif
