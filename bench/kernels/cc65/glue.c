/* glue.c - the text functions the benchmark's kernels.c calls, for cc65 (keldra's
   library has its own): characters are tiles $100 + code - 32. */
void __fastcall__ vram_at(unsigned address);
void __fastcall__ vram_put(unsigned word);

void put_hex(unsigned n, unsigned char w, unsigned char x, unsigned char y)
{
	unsigned char d;

	vram_at(y * 64 + x);
	while (w) {
		--w;
		d = (n >> (w * 4)) & 15;
		vram_put(0x100 + (d < 10 ? 16 + d : 33 + d - 10));
	}
}

void put_string(char *s, unsigned char x, unsigned char y)
{
	vram_at(y * 64 + x);
	while (*s)
		vram_put(0x100 + *s++ - 32);
}
