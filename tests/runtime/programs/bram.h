/* Byte patterns for the backup-memory check programs. */

/* n bytes of a pattern that differs per seed */
fill(p, n, seed) char *p; int n, seed; {
	int i;
	for (i = 0; i < n; i++)
		p[i] = seed + i * 7;
}

same(p, n, seed) char *p; int n, seed; {
	int i;
	for (i = 0; i < n; i++)
		if (p[i] != ((seed + i * 7) & 255))
			return 0;
	return 1;
}

all(p, n, v) char *p; int n, v; {
	int i;
	for (i = 0; i < n; i++)
		if (p[i] != v)
			return 0;
	return 1;
}

is_name(p, s) char *p, *s; {
	int i;
	for (i = 0; i < 12; i++)
		if (p[i] != s[i])
			return 0;
	return 1;
}
