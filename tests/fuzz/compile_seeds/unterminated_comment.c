
int a; /* never closed
int b;
f() { return 1; }
