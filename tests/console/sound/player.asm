; Played by sound_test.py: an assembler program on the library's sound driver.
; Track 0 plays C4 E4 G4 C5 with rests between; track 1 gets a tune of rests only.
	.include "startup.asm"

	.data
	.bank DATA_BANK
arpeggio:
	.mml "T120O4W2V15C8R8E8R8G8R8O5C4R4"
quiet:	.mml "T120R1"

	.code
	.proc _main
	stz <_al			; snd_trkreg(0, arpeggio)
	lda #bank(arpeggio)
	sta <_bl
	lda #low(arpeggio)
	sta <_si
	lda #high(arpeggio)
	sta <_si+1
	jsr _snd_trkreg.2
	lda #1				; snd_trkreg(1, quiet)
	sta <_al
	lda #bank(quiet)
	sta <_bl
	lda #low(quiet)
	sta <_si
	lda #high(quiet)
	sta <_si+1
	jsr _snd_trkreg.2
	jsr _snd_play
.wait:	jsr _snd_playing
	cpx #0
	bne .wait
.halt:	bra .halt
	.endp

	.bss
__arg:
