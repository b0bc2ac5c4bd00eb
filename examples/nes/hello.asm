; hello.asm - a minimal NES program: waits for the picture unit to warm up,
; sets the backdrop colour to green and loops.
; Build it with `neswright -S -l 2 hello.asm`.

PPU_CTRL	= $2000
PPU_MASK	= $2001
PPU_STATUS	= $2002
PPU_ADDR	= $2006
PPU_DATA	= $2007
GREEN		= $2A		; the backdrop colour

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
	stx $4017	; no frame interrupts
	inx
	stx PPU_CTRL	; no NMI yet
	stx PPU_MASK	; nothing drawn: the screen shows the backdrop
	; the picture unit needs two frames before it takes writes
.wait1:	bit PPU_STATUS
	bpl .wait1
.wait2:	bit PPU_STATUS
	bpl .wait2
	lda #$3F	; palette entry 0 is the backdrop
	sta PPU_ADDR
	lda #$00
	sta PPU_ADDR
	lda #GREEN
	sta PPU_DATA
	lda #$00	; point away from the palette, or its entry is shown instead
	sta PPU_ADDR
	sta PPU_ADDR
	sta <frame
.loop:	inc <frame
	jmp .loop

nmi:	inc <frame
irq:	rti

	.bank 1		; the second half of the 16 KB program bank
	.org $FFFA
	.dw nmi, reset, irq
