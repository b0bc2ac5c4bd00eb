	.org $C000
start:	lda #$01
	sta $2000
	jmp start
