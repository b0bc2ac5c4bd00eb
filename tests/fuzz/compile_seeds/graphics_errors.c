
/*
 * Graphics directives and calls with wrong argument counts, unclosed lists and unknown names.
 */
#incpal(p,"p.pcx",1,2,3)
#incbin(b
#defpal(q, 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18)
#defchr(c, 1, 2, 3)
#defspr s
#incxyz(a,"b")
f() { set_bgpal(x, p); x = bank(); load_background(a b); }
