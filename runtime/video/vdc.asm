; vdc.asm - the video chip's registers and VRAM as vdc[] and vram[] in C.
; not a main file

; ---- VDC registers and VRAM (vdc[] and vram[] in C) --------------------------------------

__select:				; select VDC register A
	sta <__vdc_reg
	sta video_reg
	rts

getvdc:					; primary = VDC register (primary / 2)
	txa
	lsr a
	jsr __select
	ldx video_data
	lda video_data+1
	rts

setvdc:					; VDC register (popped / 2) = primary
	pha
	lda [__stack]
	lsr a
	jsr __select
	pla
	stx video_data
	sta video_data+1
	jmp __drop2

readvram:				; primary = VRAM word at the address in the primary
	pha
	lda #1
	jsr __select
	pla
	stx video_data
	sta video_data+1
	lda #2
	jsr __select
	ldx video_data
	lda video_data+1
	rts

writevram:				; VRAM word at the popped address = primary
	pha
	phx
	jsr __pop_ptr
	ldx <__ptr
	lda <__ptr+1
	jsr __vram_write_at
	plx
	pla
	stx video_data
	sta video_data+1
	rts

__vram_write_at:			; MAWR = X/A, then select the write register
	pha
	cla
	jsr __select
	pla
	stx video_data
	sta video_data+1
	lda #2
	bra __select

__zero_words:				; Y * 256 zero words to VRAM at the write address
	clx
.1:	st1 #0
	st2 #0
	dex
	bne .1
	dey
	bne .1
	rts
