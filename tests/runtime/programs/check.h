/* One block per check, 16 to a row from text row 4: green when the check
 * holds, red when it fails. The screen test counts the blocks. */
#ifdef __CC65__
/* Only for the size comparison with cc65, which needs declarations. */
#define const
extern int font_base;
int set_color_rgb(int, int, int, int);
int put_raw(int, int, int);
int put_string(char *, int, int);
int put_number(int, int, int, int);
int vram_addr(int, int);
int poke(int, int);
int pokew(int, int);
int srand(int);
int rand(void);
#endif

int nchk;

check(ok) int ok; {
	int v;
	if (nchk == 0) {
		set_color_rgb(17, 0, 7, 0);
		set_color_rgb(33, 7, 0, 0);
	}
	v = (font_base + 127) & 0xFFF;
	if (ok) v = v + 0x1000; else v = v + 0x2000;
	put_raw(v, (nchk & 15) * 2, 4 + (nchk >> 4) * 2);
	nchk++;
}

/* Values the compiler cannot see through. */
int seven, mthree, zero;

setup_values() {
	seven = 7;
	mthree = -3;
	zero = 0;
}
