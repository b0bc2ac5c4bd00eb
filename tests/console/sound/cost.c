/* Shown by sound_test.py: how many scan lines the sound driver takes in a frame.
 * Six tracks change waveform, volume and note at every tick, the most work a
 * tick can bring; the console's timer (one count every 1024 cycles) times 16
 * ticks with interrupts off. A frame plays at most two ticks, and a line is
 * 455 cycles, so lines = 2 * 1024 * counts / 16 / 455, shown in tenths. */
extern char busy[];
int counts;

#asm
	.data
_busy:	.mml "T256L4", "V15W1CV14W2DV13W3EV12W1FV11W2GV10W3AV9W1B", \
	"V15W1CV14W2DV13W3EV12W1FV11W2GV10W3AV9W1B", "V15W1CV14W2DV13W3EV12W1FV11W2GV10W3AV9W1B"
	.code
#endasm

time_ticks()
{
#asm
	lda #127
	sta $0C00
	lda #1
	sta $0C01
	sei
	tma #3
	pha
	lda #16
	sta <__save+3
	lda $0C00
	sta <__save+2
.tick:	jsr __snd_tick
	dec <__save+3
	bne .tick
	lda <__save+2
	sec
	sbc $0C00
	and #$7F
	sta _counts
	stz _counts+1
	pla
	tam #3
	cli
	stz $0C01
#endasm
}

main()
{
	int t, lines;
	snd_loop(1);
	for (t = 0; t < 6; t++) snd_trkreg(t, busy);
	snd_play();
	vsync();
	time_ticks();
	/* tenths of a line, rounded up: 2 * 1024 * 10 / 16 / 455 = 256 / 91 a count */
	lines = (counts * 256 + 90) / 91;
	put_string("LINES", 2, 2);
	put_number(lines, 5, 8, 2);
	put_string("DONE", 2, 4);
}
