/* CD audio on a disc of a data track and a track of a tone after it: where
 * the tracks start, what is refused, then the tone played and paused. */
#include "check.h"

main() {
	char m, s, f;
	setup_values();
	check(cd_trkinfo(1, &m, &s, &f) == 4 && m == 0 && s == 2 && f == 0);
	check(cd_trkinfo(2, &m, &s, &f) == 0 && m == 0 && s == 6 && f == 0);
	check(cd_trkinfo(3, &m, &s, &f) == -1 && cd_trkinfo(0, &m, &s, &f) == -1);
	check(cd_playtrk(3, 3, 0) == 1 && cd_playtrk(2, 1, 0) == 1 && cd_playtrk(0, 2, 0) == 1);
	check(cd_playmsf(0, 60, 0, 0, 7, 0, 0) == 1 && cd_playmsf(0, 6, 75, 0, 7, 0, 0) == 1);
	check(cd_playmsf(0, 6, 0, 0, 7, 0, 0) == 0);
	vsync(30);
	check(cd_playtrk(2, 2, 1) == 0);
	vsync(90);
	check(cd_pause() == 0);
	vsync(60);
	put_string("DONE", 20, 1);
}
