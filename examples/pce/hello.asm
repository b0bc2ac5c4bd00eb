; hello.asm - the smallest PC Engine program: maps its bank, clears the
; zero page and loops. Build it with `pcewright -S -l 2 hello.asm`.

	.list
	.zp
counter:	.ds 2

	.bss
buffer:	.ds 64

	.code
	.bank 0, "Start-up"
	.org $E000

reset:	sei
	csh
	cld
	ldx #$FF
	txs
	lda #$FF
	tam #0		; I/O at page 0
	lda #$F8
	tam #1		; work RAM at page 1
	stz <counter
	tii buffer, buffer+1, 63
.loop:	inc <counter
	bne .loop
	inc <counter+1
	bra .loop

irq:	rti

	.org $FFF6
	.dw irq, irq, irq, irq, reset
