/* The video pseudo-objects, palettes, sprites and a local static counter. */
#defpal(palette, 0x000, 0x1FF, 0x038, 0x007)
#defchr(block, 0x1000, 0, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111, 0x11111111)

int x, y, colour;
const int sine[] = { 0, 12, 22, 29, 32, 29, 22, 12, 0, -12, -22, -29, -32, -29, -22, -12 };

tick()
{
  /* Static, so it survives between calls: tick returns 1, 2, 3 and so on, and the loop in main
     ends when it returns 1000. */
  static int count;
  return ++count;
}

fill(addr, n, v)
int addr, n, v;
{
  vdc[0] = addr;
  vdc[2] = 0;
  while (n-- > 0)
    *vram++ = v;
}

main()
{
  int t, i;
  set_bgpal(0, palette);
  load_vram(0x1000, block, 16);
  fill(0, 32 * 32, 0x100);
  for (;;) {
    vsync();
    t = tick();
    /* t & 15 cycles through the 16 sine entries, and (i + 4) & 15 reads four entries further on,
       so at i = 0 x is 128 and y is 144. */
    i = t & 15;
    x = 128 + sine[i];
    y = 112 + sine[(i + 4) & 15];
    vram[0x800] = x;
    colour = vdc[7];
    set_color(1, colour + 1);
    if (t == 1000)
      break;
  }
  return x + y;
}
