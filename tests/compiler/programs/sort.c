/* Sorting and searching over int and char arrays through pointers. */
int data[16];
char text[32];
int swaps;

swap(a, b)
int *a, *b;
{
  int t;
  t = *a;
  *a = *b;
  *b = t;
  swaps++;
}

/* insertion sort over n ints at p */
sort(p, n)
int *p;
int n;
{
  int i, j;
  for (i = 1; i < n; i++) {
    j = i;
    while (j > 0 && p[j - 1] > p[j]) {
      swap(&p[j - 1], p + j);
      j--;
    }
  }
}

/* binary search: the index of v in the sorted array, or -1 */
find(p, n, v)
int *p, n, v;
{
  int lo, hi, mid;
  lo = 0;
  hi = n - 1;
  while (lo <= hi) {
    mid = (lo + hi) >> 1;
    if (p[mid] == v)
      return mid;
    if (p[mid] < v)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

length(s)
char *s;
{
  char *e;
  e = s;
  while (*e)
    e++;
  return e - s;
}

copy(to, from)
char *to, *from;
{
  while (*to++ = *from++)
    ;
}

reverse(s)
char *s;
{
  char *e, c;
  e = s + length(s) - 1;
  while (s < e) {
    c = *s;
    *s++ = *e;
    *e-- = c;
  }
}

main()
{
  int i, *q, where;
  for (i = 0, q = data; i < 16; i++)
    *q++ = (i * 7) % 16;
  sort(data, 16);
  where = find(data, 16, 9);
  copy(text, "keldra");
  reverse(text);
  put_string(text, 1, 1);
  put_number(where, 3, 1, 2);
  put_number(swaps, 5, 1, 3);
  return where == 9 ? 0 : 1;
}
