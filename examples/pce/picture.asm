; picture.asm - shows picture.pcx full screen: its characters, background map
; and palettes are converted at assembly time, and four sprites are cut from
; the strip below the screen area of the same picture.
; Build it with `pcewright -S -l 2 picture.asm`; tools/draw-pictures.py drew
; the picture.

VDC_CTRL	= $0000		; register select (write)
VDC_DATA	= $0002		; word: register value
VCE_CTRL	= $0400
VCE_ADDR	= $0402		; word: colour index
VCE_DATA	= $0404		; word: colour value

VRAM_BAT	= $0000		; 32x32 map
VRAM_CHARS	= $1000		; one character per screen cell
VRAM_SPRITES	= $5000		; 64 words per sprite
VRAM_SATB	= $7F00
SPRITE_PAL	= 14		; the picture palette of the sprite strip

	.list
	.code
	.bank 0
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
	lda #bank(chars)	; the characters fill four banks from page 2 on
	tam #2
	inc a
	tam #3
	inc a
	tam #4
	inc a
	tam #5

	clx
.vdc:	lda vdc_setup,x
	bmi .load
	sta VDC_CTRL
	lda vdc_setup+1,x
	sta VDC_DATA
	lda vdc_setup+2,x
	sta VDC_DATA+1
	inx
	inx
	inx
	bra .vdc

.load:	stz VCE_CTRL
	stz VCE_ADDR		; background palettes from colour 0
	stz VCE_ADDR+1
	tia palettes, VCE_DATA, sizeof(palettes)
	stz VCE_ADDR		; sprite palette 0 is colour 256
	lda #1
	sta VCE_ADDR+1
	tia sprite_pal, VCE_DATA, sizeof(sprite_pal)

	st0 #0			; write address: the map
	st1 #low(VRAM_BAT)
	st2 #high(VRAM_BAT)
	st0 #2
	tia bat, VDC_DATA, sizeof(bat)
	st0 #0
	st1 #low(VRAM(chars))
	st2 #high(VRAM(chars))
	st0 #2
	tia chars, VDC_DATA, sizeof(chars)
	st0 #0
	st1 #low(VRAM(sprites))
	st2 #high(VRAM(sprites))
	st0 #2
	tia sprites, VDC_DATA, sizeof(sprites)
	st0 #0
	st1 #low(VRAM_SATB)
	st2 #high(VRAM_SATB)
	st0 #2
	tia satb, VDC_DATA, 64*8	; the whole table
	st0 #19			; the VDC loads its sprite table from here
	st1 #low(VRAM_SATB)
	st2 #high(VRAM_SATB)
	st0 #5			; show background and sprites
	st1 #$C0
	st2 #$00
.loop:	bra .loop

irq:	rti

; register, low byte, high byte
vdc_setup:
	.db 5, $00, $00		; nothing shown while loading
	.db 9, $00, $00		; 32x32 map
	.db 10, $02, $02	; horizontal sync
	.db 11, $1F, $04	; horizontal display: 32 characters
	.db 12, $02, $10	; vertical sync; with this start the display's first line is
				; the emulator frame's first line
	.db 13, $DF, $00	; vertical display: 224 lines
	.db 14, $0C, $00
	.db 15, $10, $00	; load the sprite table every frame
	.db $FF

; sprite pattern code of a VRAM address
pattern	.func (\1)>>5
; one sprite table entry: x, y on the screen, pattern address
sprite	.macro
	.dw (\2)+64, (\1)+32, pattern(\3), $0080	; in front, sprite palette 0
	.endm

; a label on a line of its own would not get the size of the data after it
palettes:	.incpal "picture.pcx"
sprite_pal:	.incpal "picture.pcx", SPRITE_PAL	; becomes sprite palette 0
bat:	.incbat "picture.pcx", VRAM_CHARS, 0, 0, 32, 28
sprites:	.incspr "picture.pcx", 0, 224, 4, 1
	.vram VRAM_SPRITES	; the attribute goes to the label above
satb:
	sprite 24, 24, VRAM(sprites)
	sprite 216, 24, VRAM(sprites)+64
	sprite 24, 184, VRAM(sprites)+128
	sprite 120, 104, VRAM(sprites)+192
	.ds 60*8		; the other sprites stay off screen

	.org $FFF6
	.dw irq, irq, irq, irq, reset

	.bank 1
	.org $4000
chars:	.incchr "picture.pcx", 0, 0, 32, 28
	.vram VRAM_CHARS
