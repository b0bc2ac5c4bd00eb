; operators.asm - the binary operators and comparisons that C expressions call by
; name, 16-bit multiplication, division and shifts, and the switch dispatcher.
; not a main file

; ---- operators: left operand popped, right operand in the primary ---------------------

__addws_r:				; primary = popped word + primary
	sax
	clc
	adc [__stack]
	sax
	ldy #1
	adc [__stack],y
	bra __drop2_fast

__subws_r:				; primary = popped word - primary
	stx <__temp
	sta <__temp+1
	lda [__stack]
	sec
	sbc <__temp
	tax
	ldy #1
	lda [__stack],y
	sbc <__temp+1
	bra __drop2_fast

__orws_r:
	sax
	ora [__stack]
	sax
	ldy #1
	ora [__stack],y
	bra __drop2_fast

__eorws_r:
	sax
	eor [__stack]
	sax
	ldy #1
	eor [__stack],y
	bra __drop2_fast

__andws_r:
	sax
	and [__stack]
	sax
	ldy #1
	and [__stack],y
__drop2_fast:				; __drop2 without the jump there
	ldy <__stack
	iny
	iny
	sty <__stack
	cpy #2
	bcs .1
	inc <__stack+1
.1:	rts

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

__pop_lr:				; __temp = popped left operand, __temp2 = right operand
	stx <__temp2
	sta <__temp2+1
	lda [__stack]
	sta <__temp
	ldy #1
	lda [__stack],y
	sta <__temp+1
	jmp __drop2

; The comparisons pop the left operand and leave 0 or 1 in the primary. Each
; works out its answer in the carry and ends in __cmp_c (carry set: 1) or
; __cmp_nc (carry clear: 1), which release the left operand without touching
; the carry. left - right: __cmp_lr; right - left: __cmp_rl, written out.
__cmp_lr	.macro			; flags of left - right
	stx <__temp2
	sta <__temp2+1
	lda [__stack]
	cmp <__temp2
	ldy #1
	lda [__stack],y
	sbc <__temp2+1
	.endm
__cmp_rl	.macro			; flags of right - left
	sta <__temp2+1
	txa
	cmp [__stack]
	ldy #1
	lda <__temp2+1
	sbc [__stack],y
	.endm

__cmp_nc:
	ldy <__stack			; release the left operand (INY keeps the carry)
	iny
	bne .1
	inc <__stack+1
.1:	iny
	bne .2
	inc <__stack+1
.2:	sty <__stack
	cla
	bcs .0
	ldx #1
	rts
.0:	clx
	rts

__cmp_c:
	ldy <__stack
	iny
	bne .1
	inc <__stack+1
.1:	iny
	bne .2
	inc <__stack+1
.2:	sty <__stack
	cla
	bcc .0
	ldx #1
	rts
.0:	clx
	rts

eq:	sta <__temp2+1
	txa
	cmp [__stack]
	bne .no
	ldy #1
	lda <__temp2+1
	cmp [__stack],y
	bne .no
	jmp __cmp_c			; equal: the carry is set
.no:	clc
	jmp __cmp_c

ne:	sta <__temp2+1
	txa
	cmp [__stack]
	bne .no
	ldy #1
	lda <__temp2+1
	cmp [__stack],y
	bne .no
	jmp __cmp_nc			; equal: the carry is set
.no:	clc
	jmp __cmp_nc

; signed: N xor V is "less"; ASL puts it, or its opposite, into the carry
lt:	__cmp_lr
	bvc .1
	eor #$80
.1:	asl a
	jmp __cmp_c
ge:	__cmp_lr
	bvs .1
	eor #$80
.1:	asl a
	jmp __cmp_c
gt:	__cmp_rl
	bvc .1
	eor #$80
.1:	asl a
	jmp __cmp_c
le:	__cmp_rl
	bvs .1
	eor #$80
.1:	asl a
	jmp __cmp_c

; unsigned: the carry of the subtraction
ult:	__cmp_lr
	jmp __cmp_nc
uge:	__cmp_lr
	jmp __cmp_c
ugt:	__cmp_rl
	jmp __cmp_nc
ule:	__cmp_rl
	jmp __cmp_c

__ret1:	ldx #1
	cla
	rts
__ret0:	clx
	cla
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
	bra __ret0

; The multiplier is the operand with the smaller high byte, taken bit by bit from
; its low end until no bit is left: a constant like 32 takes six rounds, not 16.
smul:	jsr __pop_lr			; the low 16 bits are the same signed or not
	lda <__temp+1
	cmp <__temp2+1
	bcs .go				; the right one is the multiplier
	ldx <__temp
	ldy <__temp2
	stx <__temp2
	sty <__temp
	ldy <__temp2+1
	sta <__temp2+1
	sty <__temp+1
.go:	clx				; the product in X (low) and __rem+1
	stz <__rem+1
	lda <__temp2+1
	bne .word
.byte:	lsr <__temp2			; a multiplier below 256
	bcc .bnext
	txa
	clc
	adc <__temp
	tax
	lda <__rem+1
	adc <__temp+1
	sta <__rem+1
	lda <__temp2
.bnext:	beq .done			; Z: no bit left
	asl <__temp
	rol <__temp+1
	bra .byte
.word:	lsr <__temp2+1
	ror <__temp2
	bcc .next
	txa
	clc
	adc <__temp
	tax
	lda <__rem+1
	adc <__temp+1
	sta <__rem+1
.next:	asl <__temp
	rol <__temp+1
	lda <__temp2+1
	bne .word
	bra .byte
.done:	lda <__rem+1
	rts

; __temp / __temp2, both unsigned: quotient in __temp, remainder in __rem. A
; dividend below 256 takes eight rounds instead of 16.
__udiv:
	lda <__temp2
	ora <__temp2+1
	bne __udiv_go
	jmp __divide_by_zero
__udiv_go:
	stz <__rem
	stz <__rem+1
	ldy #16
	lda <__temp+1
	bne .loop
	lda <__temp			; its high byte is all zero bits: start past them
	sta <__temp+1
	stz <__temp
	ldy #8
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

; The shifts take the left operand off the stack into X/A and the count into Y;
; carry set when the count is 16 or more (every bit shifted out), and then the
; left operand's high byte is in __temp+1. Counts of 8 and more move a byte first.
__shift_pop:
	cmp #0
	bne .out
	cpx #16
	bcs .out
	stx <__temp2
	ldy #1
	lda [__stack],y
	pha
	lda [__stack]
	tax
	pla
	ldy <__stack			; release the left operand
	iny
	iny
	sty <__stack
	cpy #2
	bcs .1
	inc <__stack+1
.1:	ldy <__temp2
	clc
	rts
.out:	ldy #1
	lda [__stack],y
	sta <__temp+1
	jsr __drop2
	sec
	rts

asl:	jsr __shift_pop			; left << right
	bcs .zero
	cpy #8
	bcc .bits
	pha				; a byte at once: Y -= 8 (the carry is set)
	tya
	sbc #8
	tay
	pla
	txa
	clx
.bits:	cpy #0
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
	cpy #8
	bcc .bits
	pha
	tya
	sbc #8
	tay
	pla
	tax
	cmp #$80			; the sign fills the high byte
	cla
	bcc .bits
	dec a
.bits:	cpy #0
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
	cpy #8
	bcc .bits
	pha
	tya
	sbc #8
	tay
	pla
	tax
	cla
.bits:	cpy #0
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
