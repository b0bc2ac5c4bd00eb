/* Played by sound_test.py: two quarter notes in a row (heard apart), the same
 * tied (one note), a whole note at T64 (270 ticks, more than one wait), and
 * the forms musicians write: lower case, blanks, repeats, octave steps. */
extern char apart[], tied[], longer[], forms[];

#asm
	.data
_apart:	.mml "t120 o4 w1 v15 l4 a a"
_tied:	.mml "t120 o4 w1 v15 l4 a&a"
_longer:	.mml "T64O4W1V15A1"
_forms:	.mml "t120 o4 w1 v15 l8 [a r]2 > a r < a r"
	.code
#endasm

play()
{
	snd_play();
	while (snd_playing()) vsync();
	vsync(30);
}

main()
{
	snd_trkreg(0, apart);
	play();
	snd_trkreg(0, tied);
	play();
	snd_trkreg(0, longer);
	play();
	snd_trkreg(0, forms);
	play();
	put_string("DONE", 2, 2);
}
