; gfx.asm - dots on a background of characters: a dot changes the tile that
; its BAT cell names, so the area to draw on needs a tile of its own per cell
; (gfx_init gives the screen that). Coordinates in dots from the BAT's top
; left; colours 0 to 15 of the cell's palette.
; not a main file

; A dot's place: __ptr = the VRAM word of its row in planes 0 and 1 (planes 2
; and 3 are 8 words on), __save+2 = its bit. From x in _bx, y in _cx.
__gfx_dot:
	lda <_cx			; cell = (y / 8) * 64 + x / 8
	and #$F8
	sta <__ptr
	stz <__ptr+1			; 32 rows of cells: y wraps at 256
	asl <__ptr			; * 8: (y / 8) * 64
	rol <__ptr+1
	asl <__ptr
	rol <__ptr+1
	asl <__ptr
	rol <__ptr+1
	lda <_bx+1			; x / 8, wrapping at 512
	lsr a
	lda <_bx
	ror a
	lsr a
	lsr a
	and #63
	ora <__ptr
	tax
	lda <__ptr+1
	and #$07
	jsr readvram			; the BAT entry: tile number in bits 0 to 11
	and #$0F
	sta <__ptr+1
	txa
	ldy #4				; * 16 words a tile
.sh:	asl a
	rol <__ptr+1
	dey
	bne .sh
	sta <__ptr
	lda <_cx
	and #7
	ora <__ptr
	sta <__ptr
	lda <_bx
	and #7
	tax
	lda __gfx_bits,x
	sta <__save+2
	rts

__gfx_bits:	.db $80, $40, $20, $10, $08, $04, $02, $01

__gfx_read:				; X/A = the planes at __ptr + Y words
	tya
	clc
	adc <__ptr
	tax
	lda <__ptr+1
	adc #0
	jmp readvram

; Two planes in X (low) and A (high): the dot's bits set from bits 0 and 1 of
; __temp2, which moves on by two; then written back at __ptr + Y words.
__gfx_write:
	stx <__temp
	sta <__temp+1
	lda <__save+2
	eor #$FF
	pha
	and <__temp
	sta <__temp
	pla
	and <__temp+1
	sta <__temp+1
	lsr <__temp2
	bcc .1
	lda <__temp
	ora <__save+2
	sta <__temp
.1:	lsr <__temp2
	bcc .2
	lda <__temp+1
	ora <__save+2
	sta <__temp+1
.2:	tya
	clc
	adc <__ptr
	tax
	lda <__ptr+1
	adc #0
	jsr __vram_write_at
	lda <__temp
	sta video_data
	lda <__temp+1
	sta video_data+1
	rts

_gfx_plot.3:				; (x, y, colour): one dot
	stx <__temp2
	jsr __gfx_dot
__gfx_put:				; the dot at __ptr / __save+2 in colour __temp2
	cly
	jsr __gfx_read
	cly
	jsr __gfx_write
	ldy #8
	jsr __gfx_read
	ldy #8
	jmp __gfx_write

_gfx_point.2:				; (x, y): the colour of that dot
	jsr __gfx_dot
	stz <__temp2
	ldy #8				; planes 2 and 3 first: the colour is built from the top
	jsr .planes
	cly
	jsr .planes
	ldx <__temp2
	cla
	rts
.planes:
	jsr __gfx_read
	sta <__temp+1
	txa
	and <__save+2			; the lower plane is the lower bit
	beq .1
	lda #1
.1:	sta <__temp
	lda <__temp+1
	and <__save+2
	beq .2
	lda #2
.2:	ora <__temp
	asl <__temp2
	asl <__temp2
	ora <__temp2
	sta <__temp2
	rts

; gfx_line(x1, y1, x2, y2, colour): every dot from one end to the other, both
; ends included (Bresenham's steps).
_gfx_line.5:
	stx <__save+3			; colour
	lda <_si			; dx = |x2 - x1|, sx = the step
	sec
	sbc <_bx
	sta <_ax
	lda <_si+1
	sbc <_bx+1
	sta <_ax+1
	ldx #1
	bcs .1
	ldx #$FF
	jsr __gfx_neg_ax
.1:	stx <_dl			; sx: 1 or -1
	lda <_bp			; dy = -|y2 - y1|, sy
	sec
	sbc <_cx
	sta <_di
	lda <_bp+1
	sbc <_cx+1
	sta <_di+1
	ldx #1
	bcs .2
	ldx #$FF
	bra .3
.2:	lda <_di			; keep dy negative
	eor #$FF
	clc
	adc #1
	sta <_di
	lda <_di+1
	eor #$FF
	adc #0
	sta <_di+1
.3:	stx <_dh			; sy
	lda <_ax			; err = dx + dy
	clc
	adc <_di
	sta <__fc
	lda <_ax+1
	adc <_di+1
	sta <__fc+1
.dot:	lda <__save+3
	sta <__temp2
	jsr __gfx_dot
	jsr __gfx_put
	lda <_bx			; at the far end?
	cmp <_si
	bne .step
	lda <_bx+1
	cmp <_si+1
	bne .step
	lda <_cx
	cmp <_bp
	bne .step
	lda <_cx+1
	cmp <_bp+1
	bne .step
	rts
.step:	lda <__fc			; e2 = 2 * err
	asl a
	sta <__fc+2
	lda <__fc+1
	rol a
	sta <__fc+3
	lda <__fc+2			; e2 >= dy: err += dy, x += sx
	cmp <_di
	lda <__fc+3
	sbc <_di+1
	bvc .4
	eor #$80
.4:	bmi .5
	lda <__fc
	clc
	adc <_di
	sta <__fc
	lda <__fc+1
	adc <_di+1
	sta <__fc+1
	ldx <_dl
	jsr __gfx_step_x
.5:	lda <_ax			; e2 <= dx: err += dx, y += sy
	cmp <__fc+2
	lda <_ax+1
	sbc <__fc+3
	bvc .6
	eor #$80
.6:	bmi .dot
	lda <__fc
	clc
	adc <_ax
	sta <__fc
	lda <__fc+1
	adc <_ax+1
	sta <__fc+1
	lda <_dh
	clc
	adc <_cx
	sta <_cx
	lda <_dh
	bpl .7
	lda #$FF
	bra .8
.7:	cla
.8:	adc <_cx+1
	sta <_cx+1
	jmp .dot

__gfx_step_x:				; _bx += X (1 or -1)
	txa
	clc
	adc <_bx
	sta <_bx
	txa
	bpl .1
	lda #$FF
	bra .2
.1:	cla
.2:	adc <_bx+1
	sta <_bx+1
	rts

__gfx_neg_ax:				; _ax = -_ax; X stays
	lda <_ax
	eor #$FF
	clc
	adc #1
	sta <_ax
	lda <_ax+1
	eor #$FF
	adc #0
	sta <_ax+1
	rts

; gfx_init(VRAM address): the screen (32 x 28 cells) gets a tile of its own per
; cell, tiles from that address on (28 KB of VRAM from $1000 would overlap the
; font: $2000 leaves it), all cleared to colour 0, palette 0.
_gfx_init:
	stx <__temp2			; the tile number of the first cell
	sta <__temp2+1
	ldy #4
.sh:	lsr <__temp2+1
	ror <__temp2
	dey
	bne .sh
	jsr __vram_write_at		; clear 32 * 28 * 16 words
	ldy #56
	jsr __zero_words
	stz <__temp			; row
.row:	lda <__temp			; BAT address = row * 64
	and #3
	asl a
	asl a
	asl a
	asl a
	asl a
	asl a
	tax
	lda <__temp
	lsr a
	lsr a
	jsr __vram_write_at
	ldy #32
.cell:	lda <__temp2
	sta video_data
	lda <__temp2+1
	and #$0F
	sta video_data+1
	inc <__temp2
	bne .1
	inc <__temp2+1
.1:	dey
	bne .cell
	inc <__temp
	lda <__temp
	cmp #28
	bne .row
	rts
