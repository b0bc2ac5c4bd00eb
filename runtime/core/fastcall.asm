; fastcall.asm - fetching fastcall arguments passed on the hardware stack.
; not a main file

; ---- fastcall stack arguments ------------------------------------------------------------

; Moves the Y bytes of stack arguments (pushed before the caller's jsr) into
; __fc (position 1 first) and takes them off the hardware stack. Keeps A and X.
__fc_take:
	sta <__save
	stx <__save+1
	sty <__save+2
	pla				; our return address
	sta <__ret
	pla
	sta <__ret+1
	pla				; the caller's
	sta <__ret+2
	pla
	sta <__ret+3
	cly
.copy:	pla
	sta __fc,y
	iny
	cpy <__save+2
	bne .copy
	lda <__ret+3
	pha
	lda <__ret+2
	pha
	lda <__ret+1
	pha
	lda <__ret
	pha
	lda <__save
	ldx <__save+1
	rts
