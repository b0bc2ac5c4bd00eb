int g;
int *p[3];
const int e[];
const int v;
int a[n], b[-3];
int c[3] = { 1 };
const int d[2] = { 1, 2, 3 };
const int q[] = { 1,, 2 };
const int *s[] = { "s" };
int x y;
#pragma fastcall f(long a)
#pragma fastcall cls(word dx)
#pragma once
f(a, 3) int a; { }
h(a) { }
main()
{
  3 = g; g = &3; *vram--; g = g[1]; g = (1)(2); g = sizeof(nothing); g = vram;
  g = nothing; g = ); g = (g; gfx_line(g, g, cls(1), g, g); load_vram(1, g, 2);
  case 1: ; break; continue;
  switch (1) { case x: ; }
  do g = 1; (g);
  return 1
}
