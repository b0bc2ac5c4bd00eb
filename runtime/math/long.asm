; long.asm - 32-bit numbers: four bytes in memory, lowest first (an int array of
; two: low word, high word).
; not a main file
;
; The destination's address is in _di (_bp for mul32 and div32). The source is a
; constant, an int variable (taken without sign) or the address of a 32-bit
; number (an array or a pointer); the argument macros put every form in memory
; and leave its address in the primary, so the routines read it through __ptr.
; A, X, Y, __ptr, __temp, __temp2, __save, _ax and _bx are scratch.

__src32:				; __ptr = the primary
	stx <__ptr
	sta <__ptr+1
	rts

_mov32.2:				; (dest, source): dest = source
	jsr __src32
	ldy #3
.1:	lda [__ptr],y
	sta [_di],y
	dey
	bpl .1
	rts

_add32.2:				; (dest, source): dest += source
	jsr __src32
	clc
	cly
	ldx #4
.1:	lda [_di],y
	adc [__ptr],y
	sta [_di],y
	iny
	dex
	bne .1
	rts

_sub32.2:				; (dest, source): dest -= source
	jsr __src32
	sec
	cly
	ldx #4
.1:	lda [_di],y
	sbc [__ptr],y
	sta [_di],y
	iny
	dex
	bne .1
	rts

_com32.1:				; (dest): every bit of dest inverted
	ldy #3
.1:	lda [_di],y
	eor #$FF
	sta [_di],y
	dey
	bpl .1
	rts

; (a, b): -1, 0 or 1 as the signed number at a is below, equal to or above b.
_cmp32.2:
	jsr __src32
	sec
	cly
	ldx #4
.1:	lda [_di],y
	sbc [__ptr],y
	sta __save,y
	iny
	dex
	bne .1
	bvc .2				; A = the difference's top byte: sign xor overflow
	eor #$80
.2:	asl a
	bcs .below
	lda __save
	ora __save+1
	ora __save+2
	ora __save+3
	bne .above
	jmp __ret0
.above:	jmp __ret1
.below:	ldx #$FF
	txa
	rts

__src_to_ax:				; _ax.._bx+1 = the source number
	jsr __src32
	ldy #3
.1:	lda [__ptr],y
	sta _ax,y
	dey
	bpl .1
	rts

__bp_to_temp:				; __temp..__temp2+1 = the number at _bp
	ldy #3
.1:	lda [_bp],y
	sta __temp,y
	dey
	bpl .1
	rts

__save_to_bp:				; the number at _bp = __save..__save+3
	ldy #3
.1:	lda __save,y
	sta [_bp],y
	dey
	bpl .1
	rts

_mul32.2:				; (dest, source): dest *= source, the low 32 bits
	jsr __src_to_ax
	jsr __bp_to_temp
	stz <__save
	stz <__save+1
	stz <__save+2
	stz <__save+3
	ldy #32
.bit:	lsr <_bx+1			; the multiplier's bits from the lowest
	ror <_bx
	ror <_ax+1
	ror <_ax
	bcc .next
	clc
	clx
.add:	lda <__save,x
	adc <__temp,x
	sta <__save,x
	inx
	txa				; cpx would change C
	eor #4
	bne .add
.next:	asl <__temp			; the multiplicand doubles
	rol <__temp+1
	rol <__temp2
	rol <__temp2+1
	dey
	bne .bit
	bra __save_to_bp

; (dest, source): dest /= source, signed, the quotient truncated towards zero as
; with int; a zero source halts with "DIVISION BY ZERO".
_div32.2:
	jsr __src_to_ax
	jsr __bp_to_temp
	lda <_ax
	ora <_ax+1
	ora <_bx
	ora <_bx+1
	bne .1
	jmp __divide_by_zero
.1:	lda <__temp2+1			; the quotient's sign: dividend xor divisor
	eor <_bx+1
	pha
	lda <__temp2+1
	bpl .2
	ldx #__temp-zp_base
	jsr __neg32
.2:	lda <_bx+1
	bpl .3
	ldx #_ax-zp_base
	jsr __neg32
.3:	stz <__save			; remainder; the dividend shifts into it
	stz <__save+1
	stz <__save+2
	stz <__save+3
	ldy #32
.bit:	asl <__temp
	rol <__temp+1
	rol <__temp2
	rol <__temp2+1
	rol <__save
	rol <__save+1
	rol <__save+2
	rol <__save+3
	sec				; remainder - divisor, kept when it does not borrow
	clx
.sub:	lda <__save,x
	sbc <_ax,x
	sta __numbuf,x
	inx
	txa				; cpx would change C
	eor #4
	bne .sub
	bcc .next
	lda __numbuf
	sta <__save
	lda __numbuf+1
	sta <__save+1
	lda __numbuf+2
	sta <__save+2
	lda __numbuf+3
	sta <__save+3
	inc <__temp			; the bit just shifted in was 0
.next:	dey
	bne .bit
	pla
	bpl .4
	ldx #__temp-zp_base
	jsr __neg32
.4:	ldy #3
.5:	lda __temp,y
	sta [_bp],y
	dey
	bpl .5
	rts

__neg32:				; the number at zp_base+X = -itself
	sec
	ldy #4
.1:	cla
	sbc <zp_base,x
	sta <zp_base,x
	inx
	dey
	bne .1
	rts
