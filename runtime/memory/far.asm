; far.asm - reading data in other banks through the window at $6000.
; not a main file

; ---- far data --------------------------------------------------------------------------

; Y = bank, A:X = offset from the start of that bank (may run past 8 KB): make
; Y the bank that holds the byte and A:X its address in the window at $6000.
__far_norm:
	pha
	lsr a
	lsr a
	lsr a
	lsr a
	lsr a
	sta <__temp
	tya
	clc
	adc <__temp
	tay
	pla
	and #$1F
	ora #$60
	rts

__far_map:				; map __fbank at $6000 and put __fptr in that window
	lda <__fbank
	tam #3
	lda <__fptr+1
	and #$1F
	ora #$60
	sta <__fptr+1
	rts

__far_getc:				; A = next far byte; __fbank:__fptr advances
	lda [__fptr]
	inc <__fptr
	bne .1
	inc <__fptr+1
	bpl .1				; still below $8000
	pha
	lda #$60
	sta <__fptr+1
	inc <__fbank
	lda <__fbank
	tam #3
	pla
.1:	rts

__fgetb_r:
_farpeekb.1:
	jsr __far_map
	lda [__fptr]
	tax
	cla
	rts

_farpeekw.fast:
_farpeekw.1:
	jsr __far_map
	jsr __far_getc
	tax
	lda [__fptr]
	rts

_farmemget.3:				; bx = destination, far source, primary = byte count
	stx <__temp
	sta <__temp+1
	jsr __far_map
	jsr __count_ok
	beq .done
.loop:	jsr __far_getc
	sta [_bx]
	inc <_bx
	bne .1
	inc <_bx+1
.1:	jsr __count_down
	bne .loop
.done:	rts

__count_ok:				; Z = (__temp == 0)
	lda <__temp
	ora <__temp+1
	rts
__count_down:				; __temp -= 1; Z = (__temp == 0)
	lda <__temp
	bne .1
	dec <__temp+1
.1:	dec <__temp
	bra __count_ok
