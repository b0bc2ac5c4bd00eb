; display.asm - waiting for frames, the display switch and raw VDC register access.
; not a main file

; n from 0 to 65535 (an int counts as unsigned), in X (low) and A (high); Y = the
; argument count. Clobbers A, X, Y.
_vsync:					; vsync() one frame, vsync(n) n frames
	cli
	cpy #0
	bne .n
	ldx #1
	cla
.n:	tay				; X counts the low byte, Y the high
.next:	cpx #0
	bne .wait
	cpy #0
	beq .done
	dey				; X goes from 0 to 255 below
.wait:	lda <__frame
.same:	cmp <__frame
	beq .same
	dex
	bra .next
.done:	rts

_disp_on:
	lda <__vdc_cr
	ora #$C0
	bra __set_cr
_disp_off:
	lda <__vdc_cr
	and #$3F
__set_cr:
	sta <__vdc_cr
	lda #5
	jsr __select
	lda <__vdc_cr
	sta video_data
	lda <__vdc_cr+1
	sta video_data+1
	rts

_vreg:					; vreg(register) selects; vreg(register, value) writes
	cpy #2
	beq .write
	cpy #1
	bne .none
	txa
	jmp __select
.none:	rts
.write:	pha
	lda [__stack]
	jsr __select
	pla
	stx video_data
	sta video_data+1
	jmp __drop2

; The frame counter: a 16-bit count of vertical blanks since the start.

_frame_count:				; (): frames since the start, wrapping at 65536
	php
	sei
	ldx <__frame
	lda <__frame_hi
	plp
	rts

; wait_frame(n): returns once frame_count() has reached n. The comparison is
; of the difference, so a wait across the wrap of the counter still works; a
; frame already past returns at once.
_wait_frame:
	stx <__temp
	sta <__temp+1
	cli
.wait:	sei
	lda <__frame
	sec
	sbc <__temp
	lda <__frame_hi
	sbc <__temp+1
	cli
	bmi .wait
	rts
