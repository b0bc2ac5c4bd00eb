/* Valid code that touches most operators, compound assignments, constant forms, initialised
   arrays, old-style parameters, block-local and static variables, the vram and vdc names and most
   statement kinds, giving the compiler's front end a wide seed. */
int g, h, *gp, *gq, ga[5];
char gc, *gcp, gca[4];
const char t[] = { 1, 2, 3 };
const int *ptrs[] = { 0 };
const char *msg[] = { "A", "BC" };
f(a, b, c) int a, b; char c; { return a + b + c; }
main()
{
  int x, y, *p;
  char c, buf[8];
  static int s;
  x = y = 3; x = x - y - 1; p = gp + 1; x = gp - gq; x = gp < gq; x = x <= y;
  x = x ? y : c ? 1 : 2; g++; --gc; gp--; ++*gp;
  x = ga[3]; ga[x] = 1; buf[1] = c; x = -x; x = ~x; x = !x; p = &x;
  x += 2; x -= 1; x *= 3; x /= 3; x %= 3; x >>= 1; x <<= 1; x &= y; x ^= y; x |= y;
  x = x || y && c; x = x | y ^ c & 1; x = x == y != 0; x = x >> y << 1;
  x = sizeof(ga) + sizeof(int) + sizeof(char) + sizeof(x);
  x = 0x1F + 010 + 09 + 'ab' + '\n';
  *vram++ = x; vdc[5] = x; x = vram[y]; x = *vram;
  x = f(x, f(1, y, c), 3);
  put_char(c, x, y); put_string("hi", 1, 2); set_color(x, y); vsync(); mov32(p, x);
  if (x) y = 1; else y = 2;
  while (x) { int k; k = x--; if (k == 3) continue; if (k) break; }
  do { char d; d = c; } while (--x);
  for (x = 0; x < 3; x++) { int t2; t2 = x; }
  for (;;) break;
  /* case -2 runs its block, then falls through into default. */
  switch (x) { case 1: case 'a': y = 0; break; case -2: { int u; u = 1; } default: y = 1; }
  return s;
}
