/* Played by sound_test.py: a scale in five octaves, then note and rest lengths
 * at two tempos with dotted notes. The scale crosses from one bank into the
 * next. Every note stands between rests, so the recording shows one burst of
 * sound per note. */
extern char scale[], tempo1[], tempo2[];

#asm
	.data
	.ds $8000-*-100			; the scale runs on into the next bank
_scale:	.mml "T120L16W1V15", \
	"O2CR16DR16ER16FR16GR16AR16BR16", "O3CR16DR16ER16FR16GR16AR16BR16", "O4CR16DR16ER16FR16GR16AR16BR16", \
	"O5CR16DR16ER16FR16GR16AR16BR16", "O6CR16DR16ER16FR16GR16AR16BR16", "O4C#R16E-R16F+R16B-R16"
_tempo1:	.mml "T120O4W1A4R4A8R8A4.R8A2R4A16R16A8.R4"
_tempo2:	.mml "T160O5W1C4R4C8R8C4.R8C2R4C16R16C8.R4"
	.code
#endasm


main()
{
	snd_trkreg(0, scale);
	snd_play();
	while (snd_playing()) vsync();
	vsync(30);
	snd_trkreg(0, tempo1);
	snd_play();
	while (snd_playing()) vsync();
	vsync(30);
	snd_trkreg(0, tempo2);
	snd_play();
	while (snd_playing()) vsync();
	put_string("DONE", 2, 2);
}
