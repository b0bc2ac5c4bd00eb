; fonts.asm - turning font data into tiles in VRAM in the chosen colours.
; not a main file

_set_font_color.2:			; (foreground, background) for the next font load
	lda <_al
	sta <__font_fg
	stx <__font_bg
	rts

; load_default_font(), (palette), (palette, VRAM address): the 96 printable
; characters as tiles of two colours, __font_fg on __font_bg.
_load_default_font:
	stz <_dl
_load_default_font.1:
	stz <_di
	lda #$10
	sta <_di+1
_load_default_font.2:
	jsr __font_at
	; plane masks: bit p of the colour set means the plane copies the glyph row
	lda #low(__font)
	sta <__ptr
	lda #high(__font)
	sta <__ptr+1
	lda #96
	sta <__temp2
.char:	jsr __font_char
	lda <__ptr
	clc
	adc #8
	sta <__ptr
	bcc .1
	inc <__ptr+1
.1:	dec <__temp2
	bne .char
	rts

__font_char:				; the glyph of 8 rows at __ptr as one tile to VRAM
	ldy #0				; planes 0 and 1
	jsr __font_planes
	ldy #2				; planes 2 and 3
	jmp __font_planes

; _font_base = the tile at VRAM _di less 32, in palette _dl; the VRAM write
; address is _di.
__font_at:
	lda <_di+1
	sta <__temp+1
	lda <_di
	ldy #4
.sh:	lsr <__temp+1
	ror a
	dey
	bne .sh
	sec
	sbc #32
	sta _font_base
	lda <__temp+1
	sbc #0
	sta <__temp+1
	lda <_dl
	asl a
	asl a
	asl a
	asl a
	ora <__temp+1
	sta _font_base+1
	ldx <_di
	lda <_di+1
	jmp __vram_write_at

; load_font(font, count), load_font(font, count, VRAM address): count
; characters from 32 on, from tiles of #incchr or #defchr data (32 bytes each),
; in the colours of set_font_color: a dot of any colour but 0 is foreground.
; The default place is that of the default font ($1000), in the palette the
; text used so far. put_* and cls use it from then on.
_load_font.2:
	stz <_di
	lda #$10
	sta <_di+1
_load_font.3:
	lda _font_base+1
	lsr a
	lsr a
	lsr a
	lsr a
	sta <_dl
	jsr __font_at
	jsr __far_from_bl_si
	lda #low(__glyph)
	sta <__ptr
	lda #high(__glyph)
	sta <__ptr+1
.char:	lda <_cl
	beq .done
	ldx #7				; the glyph: all four planes of each row together
.clr:	stz __glyph,x
	dex
	bpl .clr
	cly				; 16 words: planes 0 and 1 of rows 0-7, then 2 and 3
.row:	tya
	and #7
	tax
	jsr __far_getc
	ora __glyph,x
	sta __glyph,x
	jsr __far_getc
	ora __glyph,x
	sta __glyph,x
	iny
	cpy #16
	bne .row
	jsr __font_char
	dec <_cl
	bra .char
.done:	rts

__font_planes:				; 8 words: plane Y in the low byte, Y+1 in the high
	sty <__save
	cly
.row:	lda <__save
	jsr __font_plane
	sta video_data
	lda <__save
	inc a
	jsr __font_plane
	sta video_data+1
	iny
	cpy #8
	bne .row
	rts

__font_plane:				; A = plane A of glyph row Y
	tax
	lda __bit_of,x
	sta <__save+1
	stz <__save+2
	lda <__font_fg
	and <__save+1
	beq .nofg
	lda [__ptr],y
	sta <__save+2
.nofg:	lda <__font_bg
	and <__save+1
	beq .done
	lda [__ptr],y
	eor #$FF
	ora <__save+2
	sta <__save+2
.done:	lda <__save+2
	rts

__bit_of:	.db 1, 2, 4, 8
