; hello.asm - a minimal NES program: waits for the picture unit, then loops.
; Build it with `neswright -S -l 2 hello.asm`.

	.inesprg 1
	.ineschr 0
	.inesmap 0
	.inesmir 1

	.list
	.zp
frame:	.ds 1

	.code
	.bank 0
	.org $C000

reset:	sei
	cld
	ldx #$FF
	txs
.wait:	bit $2002
	bpl .wait
	lda #0
	sta <frame
.loop:	inc <frame
	jmp .loop

nmi:	inc <frame
irq:	rti

	.bank 1		; the second half of the 16 KB program bank
	.org $FFFA
	.dw nmi, reset, irq
