/* music.c - a tune on two tracks while a note flies across the screen.
 * RUN stops and starts the music, I plays a blip over the tune, II a hiss.
 * Build: keldra music.c   (writes music.s and music.pce) */

#define JOY_I   0x01
#define JOY_II  0x02
#define JOY_RUN 0x08

#define NOTE_VRAM 0x5000

/* The tunes: .mml text in the far data, named in C by extern declarations.
 * Tracks 0 and 1 play on channels 0 and 1; tracks 6 and 7 hold effects. */
extern char melody[], bass[], blip[], hiss[];

#asm
	.data
_melody:	.mml "T120L8O4V13W2", \
	"ER8ER8FR8GR8GR8FR8ER8DR8CR8CR8DR8ER8E4.D16R16D4R4", \
	"ER8ER8FR8GR8GR8FR8ER8DR8CR8CR8DR8ER8D4.C16R16C4R4"
_bass:	.mml "T120L2O2V15W3", "CGCGCGCG", "CGCGCGCR"
_blip:	.mml "T120O6V15W1C32E32G32O7C16"
_hiss:	.mml "T120O7V15C16O6C16"
	.code
#endasm

/* An eighth note, 16 x 16: one word of pixels per row, leftmost pixel in bit 15. */
const int note[] = {
	0x00C0, 0x00F0, 0x00FC, 0x00DE, 0x00C6, 0x00C2, 0x00C0, 0x00C0,
	0x00C0, 0x00C0, 0x0FC0, 0x1FC0, 0x3FC0, 0x3F80, 0x1F00, 0x0E00
};

make_note() {
	int i;
	vdc[0] = NOTE_VRAM;		/* VRAM write address */
	for (i = 0; i < 16; i++) vdc[2] = note[i];
	for (i = 0; i < 48; i++) vdc[2] = 0;
}

/* The music's state in green or red; the font is loaded again only when it changes. */
int shown;

show_state() {
	int playing;
	playing = snd_playing() + 1;
	if (playing == shown) return;
	shown = playing;
	if (playing == 2) {
		load_default_font(3);
		put_string("PLAYING", 10, 8);
	} else {
		load_default_font(4);
		put_string("STOPPED", 10, 8);
	}
	load_default_font(0);
}

main() {
	int x, dx, frames, pad;

	set_color_rgb(17, 0, 6, 7);	/* text palette 1: sky blue */
	set_color_rgb(33, 7, 4, 0);	/* text palette 2: orange */
	set_color_rgb(49, 0, 7, 0);	/* text palette 3: green */
	set_color_rgb(65, 7, 0, 0);	/* text palette 4: red */
	set_color_rgb(257, 7, 6, 0);	/* sprite palette 0: a yellow note */

	load_default_font(1);
	put_string("WRIGHT MUSIC", 10, 3);
	load_default_font(2);
	put_string("RUN: STOP OR PLAY", 3, 22);
	put_string("I: BLIP   II: HISS", 3, 24);
	load_default_font(0);
	put_string("MUSIC", 3, 8);
	put_string("FRAME", 3, 10);

	snd_trkreg(0, melody);
	snd_trkreg(1, bass);
	snd_trkreg(6, blip);
	snd_trkreg(7, hiss);
	snd_loop(1);
	snd_play();

	make_note();
	spr_set(0);
	spr_pattern(NOTE_VRAM);
	spr_pal(0);
	spr_pri(1);
	x = 0;
	dx = 2;
	frames = 0;
	for (;;) {
		pad = joytrg(0);
		if (pad & JOY_RUN) {
			if (snd_playing())
				snd_stop();
			else
				snd_play();
		}
		if (pad & JOY_I) snd_sfx(2, 6);
		if (pad & JOY_II) snd_noise(5, 7);
		x = x + dx;
		if (x <= 0 || x >= 240) dx = -dx;
		spr_x(x);
		spr_y(120);
		satb_update();
		show_state();
		put_number(frames, 5, 10, 10);
		frames++;
		vsync();
	}
}
