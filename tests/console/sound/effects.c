/* Played by sound_test.py, one part after another with silence between:
 * volume steps, master volume, the three waveforms, two tracks at once, stop, loop, an effect
 * that interrupts a track, noise on channel 5 (the sixth). */
extern char volumes[], loud[], waves[], low[], high[], long_a[], blip[], effect[], hiss[];

#asm
	.data
_volumes:	.mml "T120O4W1V15A8R8V12A8R8V9A8R8V6A8R8V3A8R8"
_loud:	.mml "T120O4W1V15A8"
_waves:	.mml "T120O4W1A4R4W2A4R4W3A4R4"
_low:	.mml "T120O4W1V15A2"
_high:	.mml "T120O5W1V15E2"
_long_a:	.mml "T120O4W1V15A1"
_blip:	.mml "T120O5W1V15C8R8"
_effect:	.mml "T120O6W3V15C4"
_hiss:	.mml "T120O6V15C4"
	.code
#endasm

wait_end()
{
	while (snd_playing()) vsync();
	vsync(30);
}

main()
{
	snd_trkreg(0, volumes);
	snd_play();
	wait_end();
	snd_volume(12);
	snd_trkreg(0, loud);
	snd_play();
	wait_end();
	snd_volume(15);
	snd_trkreg(0, waves);
	snd_play();
	wait_end();

	/* two tracks: each on its own channel */
	snd_trkreg(0, low);
	snd_trkreg(1, high);
	snd_play();
	wait_end();
	snd_trkclr(1);

	/* stop: a whole note cut after 45 frames */
	snd_trkreg(0, long_a);
	snd_play();
	vsync(45);
	snd_stop();
	vsync(30);

	/* loop: an eighth and a rest, four times, cut in the fourth note */
	snd_loop(1);
	snd_trkreg(0, blip);
	snd_play();
	vsync(100);
	snd_stop();
	snd_loop(0);
	vsync(30);

	/* a looping track whose tune is taken away stops at its end */
	snd_loop(1);
	snd_trkreg(0, blip);
	snd_play();
	snd_trkclr(0);
	while (snd_playing()) vsync();
	snd_loop(0);
	vsync(30);

	/* an effect on channel 0 after 30 frames of its music */
	snd_trkreg(0, long_a);
	snd_trkreg(6, effect);
	snd_play();
	vsync(30);
	snd_sfx(0, 6);
	wait_end();

	/* noise on channel 5 over track 5's music */
	snd_trkclr(0);
	snd_trkreg(5, long_a);
	snd_trkreg(7, hiss);
	snd_play();
	vsync(30);
	snd_noise(5, 7);
	wait_end();
	put_string("DONE", 2, 2);
}
