; hello.asm - the smallest PC Engine program that shows something: maps its
; banks, sets up the video chips and paints the screen blue.
; Build it with `pcewright -S -l 2 hello.asm`.

VDC_CTRL	= $0000		; register select (write), status (read)
VDC_DATA	= $0002		; word: register value
VCE_ADDR	= $0402		; word: colour index
VCE_DATA	= $0404		; word: colour value
BLUE		= $0007		; 3 bits each of green, red and blue, blue lowest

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
	; a 256x224 display with the background and sprites off: the
	; screen shows the backdrop colour
	clx
.vdc:	lda vdc_setup,x
	bmi .colours
	sta VDC_CTRL
	lda vdc_setup+1,x
	sta VDC_DATA
	lda vdc_setup+2,x
	sta VDC_DATA+1
	inx
	inx
	inx
	bra .vdc
.colours:
	stz VCE_ADDR	; colour 0, the backdrop
	stz VCE_ADDR+1
	lda #low(BLUE)
	sta VCE_DATA
	lda #high(BLUE)
	sta VCE_DATA+1
	lda #0		; colour $100, shown around the picture
	sta VCE_ADDR
	lda #1
	sta VCE_ADDR+1
	lda #low(BLUE)
	sta VCE_DATA
	lda #high(BLUE)
	sta VCE_DATA+1
.loop:	inc <counter
	bne .loop
	inc <counter+1
	bra .loop

irq:	rti

; register, low byte, high byte
vdc_setup:
	.db 5, $00, $00		; control: nothing shown, no interrupts
	.db 9, $00, $00		; 32x32 map
	.db 10, $02, $02	; horizontal sync
	.db 11, $1F, $04	; horizontal display: 32 characters
	.db 12, $02, $0F	; vertical sync
	.db 13, $DF, $00	; vertical display: 224 lines
	.db 14, $0C, $00
	.db $FF

	.org $FFF6
	.dw irq, irq, irq, irq, reset
