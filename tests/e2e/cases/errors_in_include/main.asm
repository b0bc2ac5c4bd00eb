	.org $8000
start:	lda #1
	.include "inc.asm"
	blah
