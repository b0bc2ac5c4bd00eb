; sprites.asm - the sprite table kept in RAM and sent to VRAM by satb_update.
; not a main file

; ---- sprites: a copy of the 64-entry table in RAM, sent by satb_update ------------------------

__spr_entry:				; __ptr = the current sprite's entry, Y = 0
	lda <__spr
	stz <__ptr+1
	asl a
	asl a
	asl a
	rol <__ptr+1
	clc
	adc #low(__satb)
	sta <__ptr
	lda <__ptr+1
	adc #high(__satb)
	sta <__ptr+1
	cly
	rts

_spr_set:				; (sprite) makes it current
	txa
	and #63
	sta <__spr
	rts

_spr_x:					; (x) on screen
	pha
	jsr __spr_entry
	pla
	ldy #2
	sty <__temp
	ldy #32
	bra __spr_store_off
_spr_y:					; (y) on screen
	pha
	jsr __spr_entry
	pla
	stz <__temp
	ldy #64
__spr_store_off:			; entry word at __temp = primary + Y
	sty <__temp+1
	sax
	clc
	adc <__temp+1
	ldy <__temp
	sta [__ptr],y
	sax
	adc #0
	and #3
	iny
	sta [__ptr],y
	rts

_spr_pattern:				; (VRAM address of the pattern)
	pha
	jsr __spr_entry
	pla
	stx <__temp
	ldx #5
.1:	lsr a
	ror <__temp
	dex
	bne .1
	ldy #5
	sta [__ptr],y
	dey
	lda <__temp
	sta [__ptr],y
	rts

_spr_pal:				; (palette 0 to 15)
	jsr __spr_entry
	ldy #6
	lda [__ptr],y
	and #$F0
	sta <__temp
	txa
	and #$0F
	ora <__temp
	sta [__ptr],y
	rts

_spr_pri:				; (1: in front of the background)
	jsr __spr_entry
	ldy #6
	lda [__ptr],y
	and #$7F
	cpx #0
	beq .1
	ora #$80
.1:	sta [__ptr],y
	rts

_spr_ctrl.2:				; (mask, value) on the size and flip bits
	jsr __spr_entry
	ldy #7
	lda <_al
	eor #$FF
	and [__ptr],y
	sta <__temp
	txa
	and <_al
	ora <__temp
	sta [__ptr],y
	rts

_spr_show:				; spr_show() the current sprite, spr_show(n) sprite n
	cla
	bra __spr_vis
_spr_hide:
	lda #1
__spr_vis:
	cpy #0
	bne .n
	ldx <__spr
.n:	sta <__temp
	txa
	and #63
	tax
	lda <__temp
	sta __spr_hidden,x
	rts

_satb_update:				; satb_update() all 64, satb_update(n) the first n
	cpy #0
	beq .all
	cpx #65
	bcc .n
.all:	ldx #64
.n:	stx <__temp2
	cpx #0
	beq .done
	ldx #low($7F00)
	lda #high($7F00)
	jsr __vram_write_at
	lda #low(__satb)
	sta <__ptr
	lda #high(__satb)
	sta <__ptr+1
	clx
.loop:	cly
	lda __spr_hidden,x
	beq .word
	stz video_data			; hidden: y = 0 puts it above the screen
	stz video_data+1
	ldy #2
.word:	lda [__ptr],y
	sta video_data
	iny
	lda [__ptr],y
	sta video_data+1
	iny
	cpy #8
	bne .word
	lda <__ptr
	clc
	adc #8
	sta <__ptr
	bcc .1
	inc <__ptr+1
.1:	inx
	cpx <__temp2
	bne .loop
.done:	rts

_spr_hide_all:				; (): every sprite hidden from the next satb_update
	lda #1
	ldx #63
.1:	sta __spr_hidden,x
	dex
	bpl .1
	rts

_spr_get_x:				; (): the current sprite's x on screen
	jsr __spr_entry
	ldy #2
	lda #32
	bra __spr_load_off
_spr_get_y:				; (): the current sprite's y on screen
	jsr __spr_entry
	lda #64
__spr_load_off:				; primary = the entry word at Y, less A
	sta <__temp
	lda [__ptr],y
	sec
	sbc <__temp
	tax
	iny
	lda [__ptr],y
	sbc #0
	rts
