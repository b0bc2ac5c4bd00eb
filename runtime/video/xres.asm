; xres.asm - the screen width: 256, 320, 336 or 512 dots across 224 lines.
; The BAT stays 64 x 32 characters at VRAM 0 (wide enough for 512 dots), so
; the text functions and cls work the same at every width.
; not a main file

; set_xres(width), set_xres(width, blur): the width nearest to the one asked
; for. blur 1 sets the colour table's blur bit (the 263-line frame, which
; softens the picture on a television); 0 or no second argument clears it.
_set_xres.1:
	stz <_cl
_set_xres.2:
	ldy #3				; 512
	ldx #low(424)
	lda #high(424)
	jsr __ax_cmp
	bcs .found
	dey				; 336
	ldx #low(328)
	lda #high(328)
	jsr __ax_cmp
	bcs .found
	dey				; 320
	ldx #low(288)
	lda #high(288)
	jsr __ax_cmp
	bcs .found
	dey				; 256
.found:	lda __xres_vce,y
	ldx <_cl
	beq .3
	ora #$04
.3:	sta vce_ctrl
	tya
	asl a
	tax
	lda __xres_width,x
	sta __xres
	lda __xres_width+1,x
	sta __xres+1
	st0 #9				; access modes and the 64 x 32 BAT
	lda __xres_mwr,y
	sta video_data
	st0 #10
	lda __xres_hsr,x
	sta video_data
	lda __xres_hsr+1,x
	sta video_data+1
	st0 #11
	lda __xres_hdr,x
	sta video_data
	lda __xres_hdr+1,x
	sta video_data+1
	lda <__vdc_reg
	sta video_reg
	rts

_get_xres:				; (): the screen width in dots
	ldx __xres
	lda __xres+1
	bne .1
	cpx #0
	bne .1
	lda #1				; not set yet: the start-up width, 256
.1:	rts

__ax_cmp:				; C = (_ax >= A:X); Y stays
	stx <__temp
	sta <__temp+1
	lda <_ax
	cmp <__temp
	lda <_ax+1
	sbc <__temp+1
	rts

__xres_vce:	.db 0, 1, 1, 2
__xres_mwr:	.db $10, $1A, $1A, $10
__xres_width:	.dw 256, 320, 336, 512
__xres_hsr:	.dw $0202, $0403, $0303, $0B02
__xres_hdr:	.dw $041F, $0827, $0729, $043F
