
#endif
#else
int a;
#ifdef X
int b;
