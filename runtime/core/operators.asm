; operators.asm - the binary operators and comparisons that C expressions call by
; name, 16-bit multiplication, division and shifts, and the switch dispatcher.
; not a main file

; ---- operators: left operand popped, right operand in the primary ---------------------

__addws_r:
	sax
	clc
	adc [__stack]
	sax
	ldy #1
	adc [__stack],y
	jmp __drop2

__subws_r:
	stx <__temp
	sta <__temp+1
	lda [__stack]
	sec
	sbc <__temp
	tax
	ldy #1
	lda [__stack],y
	sbc <__temp+1
	jmp __drop2

__orws_r:
	sax
	ora [__stack]
	sax
	ldy #1
	ora [__stack],y
	jmp __drop2

__eorws_r:
	sax
	eor [__stack]
	sax
	ldy #1
	eor [__stack],y
	jmp __drop2

__andws_r:
	sax
	and [__stack]
	sax
	ldy #1
	and [__stack],y
	jmp __drop2

__aslws_r:
	pha
	lda [__stack]
	asl a
	sta [__stack]
	ldy #1
	lda [__stack],y
	rol a
	sta [__stack],y
	pla
	rts

__negw_r:
	sax
	eor #$FF
	clc
	adc #1
	sax
	eor #$FF
	adc #0
	rts

__boolw_r:
	stx <__temp
	ora <__temp
	beq .0				; A and X are both 0 already
	ldx #1
	cla
.0:	rts

__notw_r:
	stx <__temp
	ora <__temp
	beq __ret1
__ret0:	clx
	cla
	rts
__ret1:	ldx #1
	cla
	rts

__tstw_r:
	cpx #0
	bne .1
	cmp #0
.1:	rts

__pop_lr:				; __temp = popped left operand, __temp2 = right operand
	stx <__temp2
	sta <__temp2+1
	lda [__stack]
	sta <__temp
	ldy #1
	lda [__stack],y
	sta <__temp+1
	jmp __drop2

eq:	jsr __pop_lr			; leaves A = left high byte: reload the right's
	cpx <__temp
	bne __ret0
	lda <__temp2+1
	cmp <__temp+1
	bne __ret0
	bra __ret1

ne:	jsr __pop_lr
	cpx <__temp
	bne __ret1
	lda <__temp2+1
	cmp <__temp+1
	bne __ret1
	bra __ret0

; signed: N xor V of left - right, or of right - left
__sub_lr:
	lda <__temp
	cmp <__temp2
	lda <__temp+1
	sbc <__temp2+1
	bvc .1
	eor #$80
.1:	rts
__sub_rl:
	lda <__temp2
	cmp <__temp
	lda <__temp2+1
	sbc <__temp+1
	bvc .1
	eor #$80
.1:	rts

lt:	jsr __pop_lr
	jsr __sub_lr
	bmi __ret1
	bra __ret0
ge:	jsr __pop_lr
	jsr __sub_lr
	bpl __ret1
	bra __ret0
gt:	jsr __pop_lr
	jsr __sub_rl
	bmi __ret1
	bra __ret0
le:	jsr __pop_lr
	jsr __sub_rl
	bpl __ret1
	bra __ret0

; unsigned: the carry of left - right, or of right - left
ult:	jsr __pop_lr
	jsr __sub_lr
	bcc __uret1
	bra __uret0
uge:	jsr __pop_lr
	jsr __sub_lr
	bcs __uret1
	bra __uret0
ugt:	jsr __pop_lr
	jsr __sub_rl
	bcc __uret1
	bra __uret0
ule:	jsr __pop_lr
	jsr __sub_rl
	bcs __uret1
	bra __uret0

__uret0:	clx
	cla
	rts
__uret1:	ldx #1
	cla
	rts

smul:	jsr __pop_lr			; the low 16 bits are the same signed or not
	stz <__rem
	stz <__rem+1
	ldy #16
.loop:	asl <__rem
	rol <__rem+1
	asl <__temp
	rol <__temp+1
	bcc .next
	lda <__rem
	clc
	adc <__temp2
	sta <__rem
	lda <__rem+1
	adc <__temp2+1
	sta <__rem+1
.next:	dey
	bne .loop
	ldx <__rem
	lda <__rem+1
	rts

; __temp / __temp2, both unsigned: quotient in __temp, remainder in __rem
__udiv:
	lda <__temp2
	ora <__temp2+1
	bne __udiv_go
	jmp __divide_by_zero
__udiv_go:
	stz <__rem
	stz <__rem+1
	ldy #16
.loop:	asl <__temp
	rol <__temp+1
	rol <__rem
	rol <__rem+1
	lda <__rem
	sec
	sbc <__temp2
	tax
	lda <__rem+1
	sbc <__temp2+1
	bcc .next
	stx <__rem
	sta <__rem+1
	inc <__temp
.next:	dey
	bne .loop
	rts

; Signed division truncates towards zero: the remainder takes the sign of the
; dividend, the quotient the sign of dividend xor divisor. __save = sign bits.
__sdiv_prep:
	jsr __pop_lr
	lda <__temp+1
	sta <__save			; sign of the dividend
	eor <__temp2+1
	sta <__save+1			; sign of the quotient
	bit <__temp+1
	bpl .1
	ldx #__temp-__ptr
	jsr __neg_zp
.1:	bit <__temp2+1
	bpl .2
	ldx #__temp2-__ptr
	jsr __neg_zp
.2:	jmp __udiv

__neg_zp:				; negate the word at __ptr+X
	sec
	cla
	sbc <__ptr,x
	sta <__ptr,x
	cla
	sbc <__ptr+1,x
	sta <__ptr+1,x
	rts

sdiv:	jsr __sdiv_prep
	ldx <__temp
	lda <__temp+1
	bit <__save+1
	bpl .1
	jmp __negw_r
.1:	rts

smod:	jsr __sdiv_prep
	ldx <__rem
	lda <__rem+1
	bit <__save
	bpl .1
	jmp __negw_r
.1:	rts

; The shifts pop the left operand: X/A = left, Y = the count; carry set when the
; count is 16 or more (every bit shifted out).
__shift_pop:
	jsr __pop_lr
	ldx <__temp
	ldy <__temp2
	lda <__temp2+1
	bne .out
	cpy #16
	bcs .out
	lda <__temp+1
	clc
	rts
.out:	sec
	rts

asl:	jsr __shift_pop			; left << right
	bcs .zero
	cpy #0
	beq .done
.loop:	sax
	asl a
	sax
	rol a
	dey
	bne .loop
.done:	rts
.zero:	clx
	cla
	rts

asr:	jsr __shift_pop			; left >> right, the sign bit shifted in
	bcs .fill
	cpy #0
	beq .done
.loop:	cmp #$80
	ror a
	sax
	ror a
	sax
	dey
	bne .loop
.done:	rts
.fill:	lda <__temp+1			; shifted out completely: 0 or -1
	bmi .neg
	jmp __ret0
.neg:	ldx #$FF
	txa
	rts

; unsigned int forms of / % >>, for operands the C code declares unsigned.
udiv:	jsr __pop_lr			; left / right, both unsigned: the quotient
	jsr __udiv
	ldx <__temp
	lda <__temp+1
	rts

umod:	jsr __pop_lr			; left % right, both unsigned: the remainder
	jsr __udiv
	ldx <__rem
	lda <__rem+1
	rts

ushr:	jsr __shift_pop			; left >> right, zeros shifted in
	bcs .zero
	cpy #0
	beq .done
.loop:	lsr a
	sax
	ror a
	sax
	dey
	bne .loop
.done:	rts
.zero:	jmp __ret0

; sext: the primary's low byte (X) as a signed char: A = $FF when its bit 7 is
; set, else 0. Takes X; returns X/A; clobbers nothing else.
sext:	cla
	cpx #$80
	bcc .1
	dec a
.1:	rts

; The switch dispatcher: the case table's address was pushed, the value is in the
; primary. Table: value, label, ..., then default address, 0.
___case:
	stx <__temp
	sta <__temp+1
	jsr __pop_ptr
	lda <__ptr+1			; the table lies in the running function's bank: an
	cmp #$A0			; address in page 5 may carry that bank (see __fnptr)
	bcs .loop
	and #$1F
	ora #$A0
	sta <__ptr+1
.loop:	ldy #2
	lda [__ptr],y
	iny
	ora [__ptr],y
	beq .default
	lda [__ptr]
	cmp <__temp
	bne .next
	ldy #1
	lda [__ptr],y
	cmp <__temp+1
	bne .next
	ldy #2
	bra .jump
.next:	lda <__ptr
	clc
	adc #4
	sta <__ptr
	bcc .loop
	inc <__ptr+1
	bra .loop
.default:
	cly
.jump:	lda [__ptr],y
	sta <__temp2
	iny
	lda [__ptr],y
	sta <__temp2+1
	jmp [__temp2]
