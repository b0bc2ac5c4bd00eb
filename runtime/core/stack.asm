; stack.asm - the software stack: pushes, releases, stack-relative loads and
; stores, the overflow checks and the fatal-error halt.
; not a main file

; ---- software stack ---------------------------------------------------------------

__pushw_r:				; push the primary; both bytes stay
	sxy				; calls nest through here: watch the hardware stack
	tsx
	cpx #HW_STACK_MIN
	bcc __stack_overflow
	sxy
	ldy <__stack
	cpy #2
	bcs .same
	jsr __stack_down
.same:	dey
	dey
	sty <__stack
	sax
	sta [__stack]
	sax
	ldy #1
	sta [__stack],y
	rts

; A push that takes the software stack into the page below comes here first: the
; high byte of __stack goes down, then both stacks are checked. Functions with
; locals check both at their entry (__reserve_y), every push the hardware stack,
; and the vertical blank the hardware stack every frame; pushes written out in
; place (INLINE_STACK) check only here. Keeps A, X and Y.
__stack_down:
	dec <__stack+1
__check_both:
	jsr __check_stack
	stx <__temp2			; calls nest through here: watch the hardware stack
	tsx
	cpx #HW_STACK_MIN
	bcc __stack_overflow
	ldx <__temp2
	rts

__drop2:				; release one word; A, X and Y stay
	inc <__stack
	bne .1
	inc <__stack+1
.1:	inc <__stack
	bne .2
	inc <__stack+1
.2:	rts

__release4:
	ldy #4
__release_y:				; release Y bytes; A, X stay
	pha
	tya
	clc
	adc <__stack
	sta <__stack
	bcc .1
	inc <__stack+1
.1:	pla
	rts

__reserve_y:				; take Y bytes and check both stacks; A, X stay
	pha
	sty <__temp
	lda <__stack
	sec
	sbc <__temp
	sta <__stack
	bcs .1
	dec <__stack+1
.1:	pla
	bra __check_both

__addmi_w:				; __stack += Y:__temp; A, X stay
	pha
	lda <__stack
	clc
	adc <__temp
	sta <__stack
	tya
	adc <__stack+1
	sta <__stack+1
	jsr __check_stack
	pla
	rts

; The stack may use the pages above the one that holds the last C global.
__check_stack:
	pha
	lda <__stack+1
	cmp #high(__arg)+1
	bcc __stack_overflow
	cmp #high(STACK_TOP)+1
	bcs __stack_overflow		; wrapped round
	pla
	rts

__stack_overflow:
	ldx #low(__msg_stack)
	lda #high(__msg_stack)
	bra __fatal
__divide_by_zero:
	ldx #low(__msg_div)
	lda #high(__msg_div)
__fatal:				; show the message on the top line and halt
	sei
	ldy #$FF
	sxy
	txs				; a fresh hardware stack
	sxy
	stx <__temp2
	sta <__temp2+1
	lda #low(STACK_TOP)
	sta <__stack
	lda #high(STACK_TOP)
	sta <__stack+1
	ldx #$38			; red background
	cla
	stz _color_reg
	stz _color_reg+1
	stx _color_data
	sta _color_data+1
	cly
	jsr __vaddr_y			; text from column 0 of row 0
	ldx <__temp2
	lda <__temp2+1
	jsr __put_text
.halt:	bra .halt

__msg_stack:	.db "STACK OVERFLOW",0
__msg_div:	.db "DIVISION BY ZERO",0

__calls_r:				; call the function value at __stack+Y, then drop it
	sta <__temp			; the last argument's high byte
	lda [__stack],y
	sta <__fcall
	iny
	lda [__stack],y
	cmp #$A0
	bcs .plain			; an address as it is
	sta <__temp+1
	and #$1F
	ora #$A0
	sta <__fcall+1
	tma #5
	pha				; the caller's bank
	lda <__temp+1
	lsr a
	lsr a
	lsr a
	lsr a
	lsr a
	clc
	adc #bank(__first_proc)
	tam #5
	lda <__temp
	jsr .go
	tay
	pla
	tam #5
	tya
	jmp __drop2
.plain:	sta <__fcall+1
	lda <__temp
	jsr .go
	jmp __drop2
.go:	jmp [__fcall]

__lea_s_r:				; primary = __stack + Y
	tya
	clc
	adc <__stack
	tax
	cla
	adc <__stack+1
	rts

__lea_big:				; primary = __stack + Y:A
	clc
	adc <__stack
	tax
	tya
	adc <__stack+1
	rts

__incw_s_r:				; word at __stack+Y += 1; A, X stay
	pha
	lda [__stack],y
	inc a
	sta [__stack],y
	bne .1
	iny
	lda [__stack],y
	inc a
	sta [__stack],y
.1:	pla
	rts

__incw_ptr:				; word at [__ptr] += 1; A, X stay
	pha
	lda [__ptr]
	inc a
	sta [__ptr]
	bne .1
	phy
	ldy #1
	lda [__ptr],y
	inc a
	sta [__ptr],y
	ply
.1:	pla
	rts

__stw_ptr:				; word at [__ptr] = primary
	sax
	sta [__ptr]
	sax
	ldy #1
	sta [__ptr],y
	rts

__addw_ptr:				; primary += word at [__ptr]
	sax
	clc
	adc [__ptr]
	sax
	ldy #1
	adc [__ptr],y
	rts

; ---- stores through a popped address --------------------------------------------------

__pop_ptr:				; __ptr = popped word; A, X stay
	pha
	lda [__stack]
	sta <__ptr
	ldy #1
	lda [__stack],y
	sta <__ptr+1
	pla
	ldy <__stack
	iny
	iny
	sty <__stack
	cpy #2
	bcs .1
	inc <__stack+1
.1:	rts

__stbps_r:				; pop an address, store the primary's low byte there; A, X stay
	pha
	lda [__stack]
	sta <__ptr
	ldy #1
	lda [__stack],y
	sta <__ptr+1
	txa
	sta [__ptr]
	pla
	jmp __drop2

__stwps_r:				; pop an address, store the primary there; A, X stay
	pha
	lda [__stack]
	sta <__ptr
	ldy #1
	lda [__stack],y
	sta <__ptr+1
	pla
	sta [__ptr],y
	sax
	sta [__ptr]
	sax
	jmp __drop2
