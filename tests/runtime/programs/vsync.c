/* vsync(n) waits n frames for the whole int n, not only its low byte. The
 * frame counter moves once a frame; a frame may begin between reading it and
 * starting to wait, so each wait reads n or n + 1 frames. */
#include "check.h"

int frames, n;

now() {
#asm
	lda <__frame
	sta _frames
	lda <__frame_hi
	sta _frames+1
#endasm
	return frames;
}

main() {
	int t, d;

	setup_values();
	put_string("VSYNC", 1, 1);
	/* 0: 300 frames, whose low byte is 44 */
	t = now();
	vsync(300);
	d = now() - t;
	check(d == 300 || d == 301);
	/* 1: a count in a variable, 258 frames */
	n = 258;
	t = now();
	vsync(n);
	d = now() - t;
	check(d == 258 || d == 259);
	/* 2: none, and one */
	t = now();
	vsync(zero);
	d = now() - t;
	check(d <= 1);
	t = now();
	vsync();
	d = now() - t;
	check(d == 1 || d == 2);
	put_string("DONE", 20, 1);
}
