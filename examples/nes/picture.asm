; picture.asm - shows the 4-colour picture.pcx: its 128x128 middle is converted
; into the 256 characters of the pattern table at assembly time, and the name
; table points each screen cell of that square at its own character; every
; other cell shows the blank first character.
; Build it with `neswright -S -l 2 picture.asm`; tools/draw-pictures.py drew
; the picture.

PPU_CTRL	= $2000
PPU_MASK	= $2001
PPU_STATUS	= $2002
PPU_SCROLL	= $2005
PPU_ADDR	= $2006
PPU_DATA	= $2007

LEFT		= 8		; the square's first column and row, in cells
TOP		= 7

	.inesprg 1
	.ineschr 1
	.inesmap 0
	.inesmir 1

	.list
	.zp
row_base:	.ds 1

	.code
	.bank 0
	.org $C000

reset:	sei
	cld
	ldx #$FF
	txs
	stx $4017	; no frame interrupts
	inx
	stx PPU_CTRL	; no NMI
	stx PPU_MASK	; nothing drawn while loading
.wait1:	bit PPU_STATUS
	bpl .wait1
.wait2:	bit PPU_STATUS
	bpl .wait2

	lda #$3F	; background palette 0
	sta PPU_ADDR
	lda #$00
	sta PPU_ADDR
	ldx #0
.pal:	lda colours,x
	sta PPU_DATA
	inx
	cpx #4
	bne .pal

	lda #$20	; name table 0: 30 rows of 32 cells
	sta PPU_ADDR
	lda #$00
	sta PPU_ADDR
	ldy #0
.row:	tya		; the square's row, times 16
	sec
	sbc #TOP
	asl a
	asl a
	asl a
	asl a
	sta <row_base
	ldx #0
.cell:	lda #0		; outside the square: the blank character
	cpy #TOP
	bcc .put
	cpy #TOP+16
	bcs .put
	cpx #LEFT
	bcc .put
	cpx #LEFT+16
	bcs .put
	txa
	sec
	sbc #LEFT
	ora <row_base
.put:	sta PPU_DATA
	inx
	cpx #32
	bne .cell
	iny
	cpy #30
	bne .row
	lda #0		; attributes: palette 0 everywhere
	ldx #64
.attr:	sta PPU_DATA
	dex
	bne .attr

	bit PPU_STATUS
	lda #0
	sta PPU_SCROLL
	sta PPU_SCROLL
	sta PPU_CTRL	; name table 0, characters from pattern table 0
	lda #$0A	; show the background, also in the leftmost column
	sta PPU_MASK
.loop:	jmp .loop

nmi:
irq:	rti

colours:	.db $0F, $12, $29, $30	; black, blue, green, white

	.bank 1		; the second half of the 16 KB program bank
	.org $FFFA
	.dw nmi, reset, irq

	.bank 2		; the character bank: pattern table 0
	.org $0000
chars:	.incchr "picture.pcx", LEFT*8, TOP*8, 16, 16
