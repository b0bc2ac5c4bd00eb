; crt0.s - start-up and frame counter for cc65 programs of the console benchmark,
; in place of keldra's library: maps a 32 KB cartridge, sets the video up as the
; library does (256 x 224, 64 x 32 BAT at VRAM 0, the font as characters 32 to 127
; at VRAM $1000), counts frames in the vertical-blank interrupt and calls main.
; Assembled by ca65 --cpu huc6280; bench/kernels.py writes font.inc.

	.setcpu "huc6280"
	.import _main, copydata
	.importzp sp
	.import __MAIN_START__, __MAIN_SIZE__
	.export __STARTUP__ : absolute = 1	; our start-up instead of the library's
	.export _frame_count, _vram_at, _vram_put, _calibrate

VDC_STATUS	= $0000
VDC_DATA_LO	= $0002
VDC_DATA_HI	= $0003
VCE_CTRL	= $0400
VCE_INDEX	= $0402
VCE_DATA	= $0404
TIMER_CTRL	= $0C01
IRQ_DISABLE	= $1402
STACK_TOP	= $4000			; the C stack grows down from the end of RAM

	.segment "ZEROPAGE"
frames:	.res 2

	.segment "STARTUP"
reset:	sei
	csh				; full speed
	cld
	ldx #$FF
	txs
	lda #$FF
	tam #$01			; I/O at $0000
	lda #$F8
	tam #$02			; RAM at $2000
	lda #1
	tam #$10			; banks 1 to 3 of the cartridge at $8000-$DFFF
	lda #2
	tam #$20
	lda #3
	tam #$40
	stz TIMER_CTRL
	lda #$05			; only the VDC may interrupt
	sta IRQ_DISABLE
	stz $2000			; all RAM but the hardware stack to zero
	tii $2000, $2001, $00FF
	stz $2200
	tii $2200, $2201, $1DFF
	jsr copydata
	lda #<STACK_TOP
	sta sp
	lda #>STACK_TOP
	sta sp+1
	jsr video_init
	cli
	jsr _main
halt:	bra halt

video_init:
	stz VCE_CTRL
	ldx #0
@reg:	lda vdc_table,x
	bmi @colours
	sta a:VDC_STATUS
	lda vdc_table+1,x
	sta a:VDC_DATA_LO
	lda vdc_table+2,x
	sta a:VDC_DATA_HI
	inx
	inx
	inx
	bra @reg
@colours:
	stz VCE_INDEX			; colour 0 black, colour 1 white
	stz VCE_INDEX+1
	stz VCE_DATA
	stz VCE_DATA+1
	lda #$FF
	sta VCE_DATA
	lda #1
	sta VCE_DATA+1
	st0 #0				; the BAT: every cell a space (character tile $100)
	st1 #0
	st2 #0
	st0 #2
	ldy #8
@bat_page:
	ldx #0
@bat:	st1 #$00
	st2 #$01
	dex
	bne @bat
	dey
	bne @bat_page
	st0 #0				; the font: plane 0 of each tile, the rest zero
	st1 #$00
	st2 #$10
	st0 #2
	lda #<font
	sta frames
	lda #>font
	sta frames+1
	ldx #96
@glyph:	ldy #0
@row:	lda (frames),y
	sta a:VDC_DATA_LO
	st2 #0
	iny
	cpy #8
	bne @row
	ldy #8
@blank:	st1 #0
	st2 #0
	dey
	bne @blank
	lda frames
	clc
	adc #8
	sta frames
	bcc @next
	inc frames+1
@next:	dex
	bne @glyph
	stz frames
	stz frames+1
	st0 #5				; display on, vertical blank interrupt
	st1 #$88
	st2 #$00
	rts

vdc_table:
	.byte 6
	.word 0
	.byte 7
	.word 0
	.byte 8
	.word 0
	.byte 9
	.word $0010			; 64 x 32 BAT
	.byte 10
	.word $0202
	.byte 11
	.word $041F			; 32 tiles wide
	.byte 12
	.word $1702
	.byte 13
	.word $00DF			; 224 lines
	.byte 14
	.word $000C
	.byte 15
	.word $0000
	.byte $FF

irq1:	pha
	lda a:VDC_STATUS		; reading it acknowledges the interrupt
	and #$20
	beq @out
	inc frames
	bne @out
	inc frames+1
@out:	pla
rti_only:
	rti

_frame_count:				; (): frames since the start; A low, X high
	php
	sei
	lda frames
	ldx frames+1
	plp
	rts

_vram_at:				; (address in A/X): where the next words go
	st0 #0
	sta a:VDC_DATA_LO
	stx a:VDC_DATA_HI
	st0 #2
	rts

_vram_put:				; (word in A/X)
	sta a:VDC_DATA_LO
	stx a:VDC_DATA_HI
	rts

_calibrate:				; the same loop as in kernels.c for keldra
	ldy #8
c1:	ldx #0
c2:	lda #0
c3:	dec a
	bne c3
	dex
	bne c2
	dey
	bne c1
	rts

	.segment "RODATA"
font:
	.include "font.inc"

	.segment "VECTORS"
	.word rti_only			; IRQ2
	.word irq1			; IRQ1: the VDC
	.word rti_only			; timer
	.word rti_only			; NMI
	.word reset
