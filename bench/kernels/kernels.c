/* kernels.c - the C kernels of the console benchmark (bench/kernels.py).
   Written in the C that keldra and cc65 both take. Each kernel returns a
   checksum; main times each one in frames (the program counts them itself)
   and shows on row 3 on: frames at column 1, checksum at column 6; "DONE" on
   row 1 at the end. */

#ifdef INLINE_STACK
/* keldra -DINLINE_STACK: the library's pushes and stack operators in place */
#asmdef INLINE_STACK 1
#endif

#ifdef __CC65__
/* bench/kernels/cc65/: the glue that stands in for keldra's library */
unsigned frame_count(void);
/* With cc65 these come from outside this file; the calibrate defined below is compiled only
   without __CC65__, so this prototype is the one the cc65 build uses. */
void put_hex(unsigned n, unsigned char w, unsigned char x, unsigned char y);
void put_string(char *s, unsigned char x, unsigned char y);
void calibrate(void);
#endif

/* ---- byte sieve --------------------------------------------------------- */
#define SIEVE_N 1024
unsigned char sieve_flags[SIEVE_N];

/* Sieves the numbers below SIEVE_N twice; count restarts on each pass, so the result is one pass's
   prime count, 172 for 1024. */
unsigned sieve(void)
{
	unsigned i, k, count;
	unsigned char r;

	count = 0;
	for (r = 0; r < 2; r++) {
		count = 0;
		for (i = 0; i < SIEVE_N; i++)
			sieve_flags[i] = 1;
		for (i = 2; i < SIEVE_N; i++) {
			if (sieve_flags[i]) {
				count++;
				for (k = i + i; k < SIEVE_N; k += i)
					sieve_flags[k] = 0;
			}
		}
	}
	return count;
}

/* ---- bubble sort of ints ------------------------------------------------ */
#define SORT_N 48
int sort_data[SORT_N];
unsigned sort_seed;

int sort_next(void)
{
	sort_seed = sort_seed * 75 + 74;
	return (int)sort_seed;
}

unsigned bubble(void)
{
	unsigned char i, j;
	int t;
	unsigned sum;

	sum = 0;
	sort_seed = 7;
	for (i = 0; i < SORT_N; i++)
		sort_data[i] = sort_next();
	for (i = SORT_N - 1; i > 0; i--)
		for (j = 0; j < i; j++)
			if (sort_data[j] > sort_data[j + 1]) {
				t = sort_data[j];
				sort_data[j] = sort_data[j + 1];
				sort_data[j + 1] = t;
			}
	for (i = 0; i < SORT_N; i++)
		sum = sum * 3 + sort_data[i];
	return sum;
}

/* ---- string loops written in C ------------------------------------------ */
char str_a[64];
char str_b[64];

unsigned s_len(char *s)
{
	unsigned n;

	n = 0;
	while (*s) {
		s++;
		n++;
	}
	return n;
}

void s_cpy(char *d, char *s)
{
	while ((*d = *s) != 0) {
		d++;
		s++;
	}
}

void s_cat(char *d, char *s)
{
	while (*d)
		d++;
	s_cpy(d, s);
}

int s_cmp(char *a, char *b)
{
	while (*a && *a == *b) {
		a++;
		b++;
	}
	return *a - *b;
}

unsigned strings(void)
{
	unsigned char r;
	unsigned sum;

	sum = 0;
	/* The joined text is 19 + 24 = 43 characters, so str_b[r + 8] with r up to 23 changes indices
	   8 to 31, always inside the string and never its terminator. */
	for (r = 0; r < 24; r++) {
		s_cpy(str_a, "THE QUICK BROWN FOX");
		s_cat(str_a, " JUMPS OVER THE LAZY DOG");
		s_cpy(str_b, str_a);
		str_b[r + 8] = 'A' + (r & 15);
		/* Both comparisons stop at the same index with opposite signs, so their sum is 0 and each
		   round adds 43 after the multiply. */
		sum = sum * 5 + s_len(str_a) + s_cmp(str_a, str_b) + s_cmp(str_b, str_a);
	}
	return sum;
}

/* ---- CRC-16 (polynomial $1021), bit by bit ------------------------------- */
unsigned char crc_data[256];

/* Bytes are i * 7 + 3 cut to eight bits (i = 40 gives 283, stored as 27); the CRC starts at
   0xFFFF, takes each byte into its high half and XORs in $1021 whenever bit 15 is shifted out. */
unsigned crc16(void)
{
	unsigned crc, i;
	unsigned char b;

	for (i = 0; i < 256; i++)
		crc_data[i] = i * 7 + 3;
	crc = 0xFFFFu;
	for (i = 0; i < 256; i++) {
		crc = crc ^ ((unsigned)crc_data[i] << 8);
		for (b = 0; b < 8; b++) {
			if (crc & 0x8000u)
				crc = (crc << 1) ^ 0x1021;
			else
				crc = crc << 1;
		}
	}
	return crc;
}

/* ---- recursion ---------------------------------------------------------- */
int fib(int n)
{
	if (n < 2)
		return n;
	/* Plain double recursion: fib(18) returns 2584 after 2 * fib(19) - 1 = 8361 calls. */
	return fib(n - 1) + fib(n - 2);
}

unsigned fibonacci(void)
{
	return fib(18);
}

/* ---- fixed point 8.8: multiply and divide ------------------------------- */
int fx_mul(int a, int b)
{
	/* Shifting each 8.8 operand right by 4 keeps the product in 8.8 without a wider intermediate,
	   losing four low bits of each: 0x0180 (1.5) times 0x0240 (2.25) gives 0x18 * 0x24 = 0x0360,
	   3.375. */
	return (a >> 4) * (b >> 4);
}

int fx_div(int a, int b)
{
	return (a << 4) / (b >> 4);
}

unsigned fixed(void)
{
	int a, b, q;
	unsigned i, sum;

	sum = 0;
	a = 0x0180;
	b = 0x0240;
	for (i = 0; i < 120; i++) {
		q = fx_mul(a, b);
		sum = sum + q;
		/* b | 0x10 keeps b >> 4 at 1 or more for any b from 0 up, e.g. b = 5 gives 21 >> 4 = 1. */
		q = fx_div(a, b | 0x10);
		sum = (sum << 1) ^ q;
		/* a is reset once past 0x0700, so any a handed on is at most 0x0700 and a << 4 stays
		   within 0x7000. */
		a = a + 37;
		if (a > 0x0700)
			a = -0x0700;
		b = b - 23;
		if (b < -0x0600)
			b = 0x0600;
	}
	return sum;
}

/* ---- a game loop over byte arrays: 32 objects move, bounce, collide ------ */
#define OBJECTS 32
unsigned char ox[OBJECTS], oy[OBJECTS], ospeed[OBJECTS], odir[OBJECTS], ohits[OBJECTS];

unsigned game(void)
{
	unsigned char i, f, px, py;
	unsigned sum;

	for (i = 0; i < OBJECTS; i++) {
		ox[i] = i * 7 + 8;
		oy[i] = i * 5 + 9;
		ospeed[i] = 1 + (i & 3);
		odir[i] = i & 3;
		ohits[i] = 0;
	}
	px = 0;
	py = 100;
	for (f = 0; f < 16; f++) {
		px = px + 3;
		for (i = 0; i < OBJECTS; i++) {
			/* Only the direction bit flips, the coordinate is not clamped; with speeds of at most
			   4, x stays within 4 to 244 and y at most 220, so neither wraps. */
			if (odir[i] & 1) {
				ox[i] = ox[i] + ospeed[i];
				if (ox[i] > 240)
					odir[i] = odir[i] ^ 1;
			} else {
				ox[i] = ox[i] - ospeed[i];
				if (ox[i] < 8)
					odir[i] = odir[i] ^ 1;
			}
			if (odir[i] & 2) {
				oy[i] = oy[i] + ospeed[i];
				if (oy[i] > 216)
					odir[i] = odir[i] ^ 2;
			} else {
				oy[i] = oy[i] - ospeed[i];
				if (oy[i] < 8)
					odir[i] = odir[i] ^ 2;
			}
			/* The casts measure distance on a 256-wide ring: the test holds when ox - px and oy -
			   py both lie in -8 to 7 modulo 256, e.g. ox = 10, px = 15 gives 3. */
			if ((unsigned char)(ox[i] - px + 8) < 16 && (unsigned char)(oy[i] - py + 8) < 16)
				ohits[i]++;
		}
	}
	sum = 0;
	for (i = 0; i < OBJECTS; i++)
		sum = sum * 3 + ox[i] + oy[i] + ohits[i];
	return sum;
}

/* ---- Life on 32 x 24 with computed indices ------------------------------- */
#define LW 32
#define LH 24
unsigned char life_a[LW * LH];
unsigned char life_b[LW * LH];

unsigned life(void)
{
	unsigned char x, y, n, g;
	unsigned i, sum;

	for (i = 0; i < LW * LH; i++)
		life_a[i] = ((i * 37) >> 3) & 1;
	for (g = 0; g < 2; g++) {
		/* Only interior cells are computed, so the edge of life_b keeps its static zeros and the
		   copy clears life_a's edge after the first generation. */
		for (y = 1; y < LH - 1; y++)
			for (x = 1; x < LW - 1; x++) {
				n = life_a[(y - 1) * LW + x - 1] + life_a[(y - 1) * LW + x] + life_a[(y - 1) * LW + x + 1]
				  + life_a[y * LW + x - 1] + life_a[y * LW + x + 1]
				  + life_a[(y + 1) * LW + x - 1] + life_a[(y + 1) * LW + x] + life_a[(y + 1) * LW + x + 1];
				life_b[y * LW + x] = n == 3 || (n == 2 && life_a[y * LW + x]);
			}
		for (i = 0; i < LW * LH; i++)
			life_a[i] = life_b[i];
	}
	sum = 0;
	for (i = 0; i < LW * LH; i++)
		sum = sum + life_a[i] * (i & 15);
	return sum;
}

/* ---- table look-ups ----------------------------------------------------- */
const char sine[64] = {
	128, 140, 152, 165, 176, 188, 198, 208, 218, 226, 234, 240, 245, 250, 253, 254,
	255, 254, 253, 250, 245, 240, 234, 226, 218, 208, 198, 188, 176, 165, 152, 140,
	128, 115, 103, 90, 79, 67, 57, 47, 37, 29, 21, 15, 10, 5, 2, 1,
	0, 1, 2, 5, 10, 15, 21, 29, 37, 47, 57, 67, 79, 90, 103, 115
};
const int powers[16] = {
	1, 3, 9, 27, 81, 243, 729, 2187, 6561, 19683, -6487, -19461, 7153, 21459, -891, -2673
};

unsigned lookup(void)
{
	unsigned i, sum;
	unsigned char k;

	sum = 0;
	k = 0;
	for (i = 0; i < 1200; i++) {
		k = k + 5;
		sum = sum + sine[k & 63] + powers[(i >> 2) & 15];
		sum = sum ^ sine[(sum >> 4) & 63];
	}
	return sum;
}

/* ---- text: numbers to decimal, characters into a screen buffer ---------- */
char text_screen[32 * 8];
char text_digits[8];

/* Digits come out lowest first and are then reversed: 683 is written as "386", turned into "683",
   and 3 is returned; the do loop gives "0" for 0. */
unsigned char to_decimal(unsigned v, char *out)
{
	unsigned char n, k;
	char t;

	n = 0;
	do {
		out[n] = '0' + v % 10;
		v = v / 10;
		n++;
	} while (v);
	for (k = 0; k < n / 2; k++) {
		t = out[k];
		out[k] = out[n - 1 - k];
		out[n - 1 - k] = t;
	}
	out[n] = 0;
	return n;
}

void text_put(char *s, unsigned char x, unsigned char y)
{
	char *at;

	at = text_screen + y * 32 + x;
	while (*s)
		*at++ = *s++;
}

unsigned text(void)
{
	unsigned i, sum;
	unsigned char n;

	for (i = 0; i < 32 * 8; i++)
		text_screen[i] = ' ';
	for (i = 0; i < 96; i++) {
		/* i * 683 peaks at 95 * 683 = 64885, inside 16 bits; the row (i >> 2) & 7 wraps after 32
		   numbers, so each slot is rewritten by numbers no shorter than before, which cover the
		   old digits. */
		n = to_decimal(i * 683, text_digits);
		text_put(text_digits, (i & 3) * 8 + 5 - n, (i >> 2) & 7);
	}
	sum = 0;
	for (i = 0; i < 32 * 8; i++)
		sum = sum * 7 + text_screen[i];
	return sum;
}

/* ---- 8-bit arithmetic --------------------------------------------------- */
unsigned arith8(void)
{
	unsigned char a, b, c, d;
	unsigned i;

	a = 1;
	b = 3;
	c = 7;
	d = 0;
	for (i = 0; i < 800; i++) {
		a = a + b;
		b = b ^ (a >> 1);
		c = (c << 1) + (a & 15) - b;
		if (c > 200)
			c = c - 100;
		if (a < b)
			d++;
		d = d + (c | 1);
	}
	return ((unsigned)a << 8) + b + ((unsigned)c << 4) + d;
}

/* ---- 16-bit arithmetic -------------------------------------------------- */
unsigned arith16(void)
{
	unsigned u, v, i;
	int s, t;

	u = 12345u;
	v = 54321u;
	s = -1234;
	t = 77;
	for (i = 0; i < 300; i++) {
		u = u * 5 + 1;
		v = (v >> 3) + (u << 2);
		s = s + t * 3 - (int)(u & 255);
		t = (s / 7) % 100 + 11;
		if (s < -20000)
			s = s + 30000;
		if (u > v)
			v = v - (u >> 1);
	}
	return u ^ v ^ s ^ t;
}

/* ---- pointer walks ------------------------------------------------------ */
int pw_ints[128];
unsigned char pw_src[256];
unsigned char pw_dst[256];

unsigned pointers(void)
{
	int *p, *end;
	unsigned char *s, *d;
	unsigned sum;
	int k;
	unsigned char r;

	k = 0;
	end = pw_ints + 128;
	for (p = pw_ints; p < end; p++) {
		*p = k * 3 - 100;
		k++;
	}
	s = pw_src;
	for (r = 0; r < 255; r++)
		*s++ = r ^ 0x5A;
	*s = 0;
	sum = 0;
	for (r = 0; r < 6; r++) {
		for (p = pw_ints; p < end; p++)
			sum = sum + *p;
		s = pw_src;
		d = pw_dst + 255;
		while (*s)
			*d-- = *s++;
		for (d = pw_dst; d < pw_dst + 256; d = d + 16)
			sum = sum ^ *d;
	}
	return sum;
}

/* ---- the same assembler loop in both programs: what the interrupts cost -- */
#ifndef __CC65__
void calibrate(void)
{
#asm
	ldy #8
.c1:	clx
.c2:	cla
.c3:	dec a
	bne .c3
	dex
	bne .c2
	dey
	bne .c1
#endasm
}
#endif

/* ---- the harness -------------------------------------------------------- */
unsigned started;

/* Spins until frame_count changes so timing starts on a frame edge; started becomes f + 1 without
   reading the counter again. */
void begin(void)
{
	unsigned f;

	f = frame_count();
	while (frame_count() == f)
		;
	started = f + 1;
}

void show(unsigned char row, unsigned sum)
{
	/* Unsigned subtraction gives the elapsed frames even if the counter wraps in between. */
	put_hex(frame_count() - started, 4, 1, row);
	put_hex(sum, 4, 6, row);
}

/* Each kernel runs often enough to take twenty frames or more in the fastest
   program, so that a frame more or less moves its ratio little. */
#define RUN(row, times, kernel) begin(); for (rep = 0; rep < times; rep++) sum = kernel(); show(row, sum)

int main(void)
{
	unsigned char rep;
	unsigned sum;

	/* Row 3 times calibrate, whose dec a runs 8 * 256 * 256 = 524288 times as X and A start at 0
	   and wrap; each RUN then keeps only its kernel's last checksum. */
	begin(); calibrate(); show(3, 0);
	RUN(4, 3, sieve);
	RUN(5, 5, bubble);
	RUN(6, 2, strings);
	RUN(7, 8, crc16);
	RUN(8, 2, fibonacci);
	RUN(9, 12, fixed);
	RUN(10, 8, game);
	RUN(11, 1, life);
	RUN(12, 6, lookup);
	RUN(13, 2, text);
	RUN(14, 16, arith8);
	RUN(15, 4, arith16);
	RUN(16, 6, pointers);
	put_string("DONE", 1, 1);
	return 0;
}
