; scroll.asm - scrolling the background, whole or below a fixed top band (a
; status line). The interrupt writes the values: at the vertical blank for
; the whole screen or the band, at the raster line where the band ends for
; the rest.
; not a main file

; scroll(x, y): the background moves so that screen dot (0, 0) shows BAT dot
; (x, y), below the band if there is one. Takes effect at the next frame.
_scroll:
	php
	sei
	stx __scroll_y
	sta __scroll_y+1
	lda [__stack]
	sta __scroll_x
	ldy #1
	lda [__stack],y
	sta __scroll_x+1
	plp
	jmp __drop2

; scroll_split(lines): the top lines (0 to 200) stay still and show the top
; of the BAT, unscrolled; the lines below follow scroll(). 0 ends the split.
_scroll_split:
	cpx #201
	bcc .1
	ldx #200
.1:	stx __split
	lda <__vdc_cr
	and #$FB			; raster interrupt off, or on for a split
	cpx #0
	beq .2
	ora #$04
.2:	jmp __set_cr

__scroll_frame:				; from the interrupt at the vertical blank
	lda __split
	beq .whole
	st0 #6				; raster compare: the first line below the band
	clc
	adc #64
	sta video_data
	cla
	adc #0
	sta video_data+1
	st0 #7
	st1 #0
	st2 #0
	st0 #8
	st1 #0
	st2 #0
	rts
.whole:	st0 #7
	lda __scroll_x
	sta video_data
	lda __scroll_x+1
	sta video_data+1
	st0 #8
	lda __scroll_y
	sta video_data
	lda __scroll_y+1
	sta video_data+1
	rts

__scroll_line:				; from the interrupt at the band's last line; A stays
	pha
	st0 #7
	lda __scroll_x
	sta video_data
	lda __scroll_x+1
	sta video_data+1
	st0 #8
	lda __split
	clc
	adc __scroll_y
	sta video_data
	lda __scroll_y+1
	adc #0
	sta video_data+1
	pla
	rts
