
s = "open string
c = 'x
#define
#undef
#asmdef
