/* The pads, with RUN on pad 0 held for a moment by the test: pad 0 alone
 * through the multi-tap, the events pressed and released, kept or taken, the
 * callback for a button combination. Draws its blocks once RUN is let go. */
#include "check.h"

int calls, calls_seen, intact;

/* The callback calls with arguments; main meanwhile pushes and pops deep. */
sum(a, b, c) int a, b, c; { return a + b + c; }
on_run() { calls = calls + sum(1, 0, 0); }
deep(n) int n; { if (n == 0) return 0; return 1 + deep(n - 1); }

main() {
	int held, others, kept, taken, after, t1, t2;

	setup_values();
	put_string("PADS", 1, 1);
	set_joy_callback(0, 0x08, 1, on_run);
	/* RUN already down (a slow start): that press came too early to count;
	 * wait for one that does, so this run never finishes and is taken again */
	vsync(2);
	while (joy(0) & 0x08) vsync();
	get_joy_events(0);
	intact = 1;
	while (!(joy(0) & 0x08)) if (deep(20) != 20) intact = 0;
	held = joy(0);
	others = joy(1) | joy(2) | joy(3) | joy(4);
	calls_seen = calls;
	while (joy(0) & 0x08) if (deep(20) != 20) intact = 0;
	vsync(2);
	kept = get_joy_events(0, 1);
	taken = get_joy_events(0);
	after = get_joy_events(0);
	t1 = joytrg(0);
	t2 = joytrg(0);
	/* 0: pad 0 has RUN only; the other ports of the tap read nothing */
	check(held == 0x08);
	check(others == 0);
	/* 2: pressed in the low byte, released in the high; keep leaves them */
	check(kept == 0x0808 && taken == 0x0808 && after == 0);
	/* 3: the callback ran once, in the frame RUN went down */
	check(calls == 1 && calls_seen == 1);
	/* 4: joytrg keeps its own record; pads past 4 read nothing */
	check(t1 == 0x08 && t2 == 0 && joy(5) == 0 && get_joy_events(5) == 0);
	/* 5: the work the callback interrupted came out right */
	check(intact);
	put_string("DONE", 20, 1);
}
