; colors.asm - the colour table: single colours, RGB, palettes from far data.
; not a main file

; ---- colours ------------------------------------------------------------------------------

_get_color.1:				; colour at the index written to color_reg
	ldx _color_data
	lda _color_data+1
	and #1
	rts

_set_color_rgb.4:			; (index, red, green, blue), 0 to 7 each
	lda <_ah			; green
	jsr __rgb_start
	lda <_al			; red
	jsr __rgb_add
	txa				; blue
	jsr __rgb_add
	lda <__temp+1
	jsr __rgb_shift_back
	ldx <__temp
	lda <__temp+1
	stx _color_data
	sta _color_data+1
	rts
__rgb_start:
	and #7
	sta <__temp
	stz <__temp+1
	rts
__rgb_add:				; __temp = __temp << 3 | (A & 7)
	and #7
	ldy #3
.1:	asl <__temp
	rol <__temp+1
	dey
	bne .1
	tsb <__temp
__rgb_shift_back:
	rts

_load_palette.3:			; (first palette, far data, count)
	lda <_al			; colour index = palette * 16
	stz <__temp+1
	ldy #4
.1:	asl a
	rol <__temp+1
	dey
	bne .1
	sta _color_reg
	lda <__temp+1
	sta _color_reg+1
	jsr __far_from_bl_si
	lda <_cl			; count * 16 colours
	stz <__temp+1
	ldy #4
.2:	asl a
	rol <__temp+1
	dey
	bne .2
	sta <__temp
	jsr __count_ok
	beq .done
.loop:	jsr __far_getc
	sta _color_data
	jsr __far_getc
	sta _color_data+1
	jsr __count_down
	bne .loop
.done:	rts

; Fades: each of red, green and blue times level / 8, so level 8 is the colour
; itself and 0 is black. A fade is a loop of vsync() and fade_color().

_fade_color.2:				; (colour, level 0 to 8): the colour at that level
	jsr __fade_level
	lda <_ax
	sta <__temp
	lda <_ax+1
	sta <__temp+1
__fade_one:				; primary = the colour in __temp at level __save+3
	cly				; blue, red, green: three bits each from the bottom
.comp:	lda <__temp
	and #7
	tax
	lda <__save+3
	jsr __times_x
	lsr a
	lsr a
	lsr a
	sta __numbuf,y
	ldx #3
.sh:	lsr <__temp+1
	ror <__temp
	dex
	bne .sh
	iny
	cpy #3
	bne .comp
	lda __numbuf+2			; green, red, blue back together
	asl a
	asl a
	asl a
	ora __numbuf+1
	asl a
	asl a
	asl a
	ora __numbuf
	tax
	lda __numbuf+2
	lsr a
	lsr a
	rts

__times_x:				; A = A * X (small numbers)
	sta <__save+2
	cla
	cpx #0
	beq .done
.1:	clc
	adc <__save+2
	dex
	bne .1
.done:	rts

__fade_level:				; __save+3 = the level in X, at most 8; A, X stay
	pha
	txa
	cmp #9
	bcc .1
	lda #8
.1:	sta <__save+3
	pla
	rts

; (first colour index, address of 16 colours, level): the 16 colours, faded to
; the level, into the colour table from that index. The colours are an int
; array in RAM or a const int array.
_fade_color.3:
	jsr __fade_level
	lda <_ax
	sta <__ptr
	lda <_ax+1
	sta <__ptr+1
	; the call wrote the first index to the colour table's index register
	lda #16
	sta <__save+1
.next:	lda [__ptr]
	sta <__temp
	ldy #1
	lda [__ptr],y
	sta <__temp+1
	jsr __fade_one
	stx _color_data
	sta _color_data+1
	lda <__ptr
	clc
	adc #2
	sta <__ptr
	bcc .1
	inc <__ptr+1
.1:	dec <__save+1
	bne .next
	rts

