; library.asm - routines behind the instruction macros, and the C-callable functions.
; not a main file
; Primary register: X low, A high. Arguments of ordinary C functions: all but
; the last on the software stack, the last in the primary; the callee releases
; what was pushed.

; ---- software stack ---------------------------------------------------------------

__pushw_r:				; push the primary; both bytes stay
	sta <__temp
	stx <__temp+1
	tsx				; calls nest through here: watch the hardware stack
	cpx #HW_STACK_MIN
	bcc __stack_overflow
	lda <__stack
	sec
	sbc #2
	sta <__stack
	bcs .same
	dec <__stack+1
	jsr __check_stack
.same:	lda <__temp
	ldy #1
	sta [__stack],y
	lda <__temp+1
	sta [__stack]
	tax
	lda <__temp
	rts

__drop2:				; release one word; A, X stay
	inc <__stack
	bne .1
	inc <__stack+1
.1:	inc <__stack
	bne .2
	inc <__stack+1
.2:	rts

__release6:
	ldy #6
	bra __release_y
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

__reserve_y:				; take Y bytes; A, X stay
	pha
	sty <__temp
	lda <__stack
	sec
	sbc <__temp
	sta <__stack
	bcs .1
	dec <__stack+1
	jsr __check_stack
.1:	pla
	rts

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

__ldb_s6:
	ldy #6
	bra __ldb_sy
__ldb_s4:
	ldy #4
	bra __ldb_sy
__ldb_s2:
	ldy #2
	bra __ldb_sy
__ldb_s0:
	cly
__ldb_sy:				; primary = byte at __stack+Y
	lda [__stack],y
	tax
	cla
	rts

__ldw_s6:
	ldy #6
	bra __ldw_sy
__ldw_s4:
	ldy #4
	bra __ldw_sy
__ldw_s2:
	ldy #2
	bra __ldw_sy
__ldw_s0:
	cly
__ldw_sy:				; primary = word at __stack+Y
	lda [__stack],y
	tax
	iny
	lda [__stack],y
	rts

__stw_s6:
	ldy #6
	bra __stw_sy
__stw_s4:
	ldy #4
	bra __stw_sy
__stw_s2:
	ldy #2
	bra __stw_sy
__stw_s0:
	cly
__stw_sy:				; word at __stack+Y = primary
	sax
	sta [__stack],y
	sax
	iny
	sta [__stack],y
	rts

__addw_s6:
	ldy #6
	bra __addw_sy
__addw_s4:
	ldy #4
	bra __addw_sy
__addw_s2:
	ldy #2
	bra __addw_sy
__addw_s0:
	cly
__addw_sy:				; primary += word at __stack+Y
	sax
	clc
	adc [__stack],y
	sax
	iny
	adc [__stack],y
	rts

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

__ldwp_r:				; primary = word at [__ptr]
	lda [__ptr]
	tax
	ldy #1
	lda [__ptr],y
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
	jmp __drop2

__stbps_r:
	jsr __pop_ptr
	sax
	sta [__ptr]
	sax
	rts

__stwps_r:
	jsr __pop_ptr
	bra __stw_ptr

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

asl:	jsr __pop_lr			; left << right
	ldx <__temp
	lda <__temp+1
	ldy <__temp2
	lda <__temp2+1
	bne .zero
	cpy #16
	bcs .zero
	lda <__temp+1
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

asr:	jsr __pop_lr			; left >> right, the sign bit shifted in
	ldx <__temp
	ldy <__temp2
	lda <__temp2+1
	bne .fill
	cpy #16
	bcs .fill
	lda <__temp+1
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

; ---- text: the BAT is 64 x 32 at VRAM 0 --------------------------------------------------

__vaddr_y:				; MAWR = row A * 64 + column Y; select the write register
	stz <__temp+1
	sta <__temp
	ldx #6
.1:	asl <__temp
	rol <__temp+1
	dex
	bne .1
	tya
	clc
	adc <__temp
	tax
	lda <__temp+1
	adc #0
	jmp __vram_write_at

__put_c:				; write character A at the VRAM write address
	clc
	adc _font_base
	sta video_data
	lda _font_base+1
	adc #0
	sta video_data+1
	rts

__put_text:				; characters of the string at X/A up to its zero
	stx <__ptr
	sta <__ptr+1
.loop:	lda [__ptr]
	beq .done
	jsr __put_c
	inc <__ptr
	bne .loop
	inc <__ptr+1
	bra .loop
.done:	rts

__at_fc0:				; MAWR = text position (column __fc, row in X)
	txa
	ldy <__fc
	bra __vaddr_y

_put_char.2:				; (char, BAT address)
	ldy #1
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc
	bra __put_c

_put_char.3:				; (char, column, row)
	ldy #2
	jsr __fc_take
	jsr __at_fc0
	lda <__fc+1
	bra __put_c

__digit:				; A = character for the digit A & 15
	and #15
	cmp #10
	bcc .1
	adc #6				; carry set: +7
.1:	adc #'0'
	rts

_put_digit.2:
	ldy #1
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc
	jsr __digit
	bra __put_c

_put_digit.3:
	ldy #2
	jsr __fc_take
	jsr __at_fc0
	lda <__fc+1
	jsr __digit
	bra __put_c

_put_raw.2:				; (BAT value, BAT address)
	ldy #2
	jsr __fc_take
	jsr __vram_write_at
	ldx <__fc
	lda <__fc+1
	bra __write_xa

_put_raw.3:				; (BAT value, column, row)
	ldy #3
	jsr __fc_take
	jsr __at_fc0
	ldx <__fc+1
	lda <__fc+2
__write_xa:
	stx video_data
	sta video_data+1
	rts

_put_string.2:				; (string, BAT address)
	ldy #2
	jsr __fc_take
	jsr __vram_write_at
	ldx <__fc
	lda <__fc+1
	jmp __put_text

_put_string.3:				; (string, column, row)
	ldy #3
	jsr __fc_take
	jsr __at_fc0
	ldx <__fc+1
	lda <__fc+2
	jmp __put_text

; put_number and put_hex: (value, width, position); the number is right-aligned
; in width characters, blanks in front for put_number, zeros for put_hex.
_put_number.3:
	ldy #3
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc+2			; value to __fc+1 (low), __fc+2 (high); width to __fc
	bra __put_dec
_put_number.4:
	ldy #4
	jsr __fc_take
	jsr __at_fc0
	jsr __fc_shift			; width, low, high to __fc .. __fc+2
__put_dec:				; 16-bit signed value in __fc+1/2, width __fc
	lda <__fc+1
	sta <__temp
	lda <__fc+2
	sta <__temp+1
	stz <__save+3			; sign
	bpl .pos
	ldx #__temp-__ptr
	jsr __neg_zp
	inc <__save+3
.pos:	ldx #6				; digits go to __numbuf+5 down to __numbuf
	stz __numbuf+6
	lda #10
	sta <__temp2
	stz <__temp2+1
.digit:	phx
	jsr __udiv_go
	plx
	lda <__rem
	clc
	adc #'0'
	dex
	sta __numbuf,x
	lda <__temp
	ora <__temp+1
	bne .digit
	lda <__save+3
	beq .pad
	lda #'-'
	dex
	sta __numbuf,x
.pad:	lda #' '
	bra __put_field

_put_hex.3:
	ldy #3
	jsr __fc_take
	jsr __vram_write_at
	bra __put_hx
_put_hex.4:
	ldy #4
	jsr __fc_take
	jsr __at_fc0
	jsr __fc_shift
__put_hx:
	ldx #6
	stz __numbuf+6
.digit:	lda <__fc+1
	jsr __digit
	dex
	sta __numbuf,x
	ldy #4
.sh:	lsr <__fc+2
	ror <__fc+1
	dey
	bne .sh
	lda <__fc+1
	ora <__fc+2
	bne .digit
	lda #'0'
; A = pad character; the text starts at __numbuf+X; width __fc (at most 6)
__put_field:
	sta <__save+3
	txa
	eor #$FF
	sec
	adc #6				; length = 6 - X
	sta <__save+2
.pad:	lda <__save+2
	cmp <__fc
	bcs .text
	lda <__save+3
	jsr __put_c
	inc <__save+2
	bra .pad
.text:	lda __numbuf,x
	beq .done
	jsr __put_c
	inx
	bra .text
.done:	rts

__fc_shift:				; __fc+1.. down to __fc.. (drop the column)
	lda <__fc+1
	sta <__fc
	lda <__fc+2
	sta <__fc+1
	lda <__fc+3
	sta <__fc+2
	rts


_vram_addr.2:				; (column, row): BAT address
	stz <__temp+1
	stx <__temp
	ldy #6
.1:	asl <__temp
	rol <__temp+1
	dey
	bne .1
	lda <_al
	clc
	adc <__temp
	tax
	lda <__temp+1
	adc #0
	rts

_cls:					; fill the BAT with blanks
	lda #' '
	jsr __char_value
_cls.1:					; fill the BAT with the BAT value in dx
	cla
	clx
	jsr __vram_write_at
	ldy #8				; 8 x 256 words
	clx
.loop:	lda <_dl
	sta video_data
	lda <_dh
	sta video_data+1
	dex
	bne .loop
	dey
	bne .loop
	rts

__char_value:				; dx = BAT value of character A
	clc
	adc _font_base
	sta <_dl
	lda _font_base+1
	adc #0
	sta <_dh
	rts

_set_font_color.2:			; (foreground, background) for the next font load
	lda <_al
	sta <__font_fg
	stx <__font_bg
	rts

; load_default_font(), (palette), (palette, VRAM address): the 96 printable
; characters as tiles of two colours, __font_fg on __font_bg.
_load_default_font:
	stz <_dl
_load_default_font.1:
	stz <_di
	lda #$10
	sta <_di+1
_load_default_font.2:
	lda <_di+1			; _font_base = tile - 32 + palette * 4096
	sta <__temp+1
	lda <_di
	ldy #4
.sh:	lsr <__temp+1
	ror a
	dey
	bne .sh
	sec
	sbc #32
	sta _font_base
	lda <__temp+1
	sbc #0
	sta <__temp+1
	lda <_dl
	asl a
	asl a
	asl a
	asl a
	ora <__temp+1
	sta _font_base+1
	ldx <_di
	lda <_di+1
	jsr __vram_write_at
	; plane masks: bit p of the colour set means the plane copies the glyph row
	lda #low(__font)
	sta <__ptr
	lda #high(__font)
	sta <__ptr+1
	lda #96
	sta <__temp2
.char:	ldy #0				; planes 0 and 1
	jsr __font_planes
	ldy #2				; planes 2 and 3
	jsr __font_planes
	lda <__ptr
	clc
	adc #8
	sta <__ptr
	bcc .1
	inc <__ptr+1
.1:	dec <__temp2
	bne .char
	rts

__font_planes:				; 8 words: plane Y in the low byte, Y+1 in the high
	sty <__save
	cly
.row:	lda <__save
	jsr __font_plane
	sta video_data
	lda <__save
	inc a
	jsr __font_plane
	sta video_data+1
	iny
	cpy #8
	bne .row
	rts

__font_plane:				; A = plane A of glyph row Y
	tax
	lda __bit_of,x
	sta <__save+1
	stz <__save+2
	lda <__font_fg
	and <__save+1
	beq .nofg
	lda [__ptr],y
	sta <__save+2
.nofg:	lda <__font_bg
	and <__save+1
	beq .done
	lda [__ptr],y
	eor #$FF
	ora <__save+2
	sta <__save+2
.done:	lda <__save+2
	rts

__bit_of:	.db 1, 2, 4, 8

; ---- colours ------------------------------------------------------------------------------

_get_color.1:				; colour at the index written to color_reg
	ldx _color_data
	lda _color_data+1
	and #1
	rts

_set_color_rgb.4:			; (index, red, green, blue), 0 to 7 each
	lda <_ah			; green
	jsr __rgb_start
	lda <_al			; red
	jsr __rgb_add
	txa				; blue
	jsr __rgb_add
	lda <__temp+1
	jsr __rgb_shift_back
	ldx <__temp
	lda <__temp+1
	stx _color_data
	sta _color_data+1
	rts
__rgb_start:
	and #7
	sta <__temp
	stz <__temp+1
	rts
__rgb_add:				; __temp = __temp << 3 | (A & 7)
	and #7
	ldy #3
.1:	asl <__temp
	rol <__temp+1
	dey
	bne .1
	tsb <__temp
__rgb_shift_back:
	rts

_load_palette.3:			; (first palette, far data, count)
	lda <_al			; colour index = palette * 16
	stz <__temp+1
	ldy #4
.1:	asl a
	rol <__temp+1
	dey
	bne .1
	sta _color_reg
	lda <__temp+1
	sta _color_reg+1
	jsr __far_from_bl_si
	lda <_cl			; count * 16 colours
	stz <__temp+1
	ldy #4
.2:	asl a
	rol <__temp+1
	dey
	bne .2
	sta <__temp
	jsr __count_ok
	beq .done
.loop:	jsr __far_getc
	sta _color_data
	jsr __far_getc
	sta _color_data+1
	jsr __count_down
	bne .loop
.done:	rts

__far_from_bl_si:			; far source from bl:si, mapped
	lda <_bl
	sta <__fbank
	lda <_si
	sta <__fptr
	lda <_si+1
	sta <__fptr+1
	jmp __far_map

_load_vram.3:				; (VRAM address, far data, word count)
	ldx <_di
	lda <_di+1
	jsr __vram_write_at
	jsr __far_from_bl_si
	lda <_cx
	sta <__temp
	lda <_cx+1
	sta <__temp+1
__copy_words:				; __temp words from far data to the VDC port
	jsr __count_ok
	beq .done
.loop:	jsr __far_getc
	sta video_data
	jsr __far_getc
	sta video_data+1
	jsr __count_down
	bne .loop
.done:	rts

_load_bat.4:				; (VRAM address, far data, width, height)
	jsr __far_from_bl_si
.row:	lda <_ch
	beq .done
	ldx <_di
	lda <_di+1
	jsr __vram_write_at
	lda <_cl
	sta <__temp
	stz <__temp+1
	jsr __copy_words
	lda <_di			; next BAT row
	clc
	adc #64
	sta <_di
	bcc .1
	inc <_di+1
.1:	dec <_ch
	bra .row
.done:	rts

; BAT bl:si of cl x ch entries to VRAM 0 in rows of 64. Leaves in di the VRAM
; address of the character the first entry names and in dl the number of
; palettes the entries use (highest + 1).
__load_bg_bat:
	jsr __far_from_bl_si
	stz <_di
	stz <_di+1
	stz <_dl
	stz <__save			; VRAM address of the row
	stz <__save+1
	lda #1				; the first entry is still to come
	sta <__save+2
	lda <_cl
	beq .done
.row:	lda <_ch
	beq .done
	ldx <__save
	lda <__save+1
	jsr __vram_write_at
	lda <_cl
	sta <__save+3
.entry:	jsr __far_getc
	sta video_data
	tax
	jsr __far_getc
	sta video_data+1
	pha
	lsr a
	lsr a
	lsr a
	lsr a
	inc a
	cmp <_dl
	bcc .1
	sta <_dl
.1:	pla
	ldy <__save+2
	beq .2
	stz <__save+2
	and #$0F			; character number * 16
	stx <_di
	ldy #4
.sh:	asl <_di
	rol a
	dey
	bne .sh
	sta <_di+1
.2:	dec <__save+3
	bne .entry
	lda <__save
	clc
	adc #64
	sta <__save
	bcc .3
	inc <__save+1
.3:	dec <_ch
	bra .row
.done:	rts

; ---- memory ------------------------------------------------------------------------------

_poke.2:				; (address, byte)
	txa
	sta [_bx]
	rts

_pokew.2:				; (address, word)
	sax
	sta [_bx]
	sax
	ldy #1
	sta [_bx],y
	rts

; ---- random numbers: a 16-bit xorshift, results 0 to 32767 -------------------------------

_srand:					; (seed)
	stx <__rnd
	sta <__rnd+1
	ora <__rnd
	bne .1
	inc <__rnd			; 0 would stay 0
.1:	rts

_srand.2:				; (seed, seed)
	lda <_cx
	eor <_dx
	tax
	lda <_cx+1
	eor <_dx+1
	bra _srand

_rand:
	lda <__rnd+1			; x ^= x << 7
	lsr a
	lda <__rnd
	ror a
	eor <__rnd+1
	sta <__rnd+1
	ror a
	eor <__rnd
	sta <__rnd
	eor <__rnd+1			; x ^= x >> 9 and x ^= x << 8 folded in
	sta <__rnd+1
	and #$7F
	ldx <__rnd
	rts

; ---- pad, frames, display ----------------------------------------------------------------

_joy:					; (pad) state of pad 0: bit set = pressed
	cpx #0
	beq .1
	jmp __ret0
.1:	ldx <__joy
	cla
	rts

_joytrg:				; (pad) buttons pressed since the last joytrg
	cpx #0
	beq .1
	jmp __ret0
.1:	sei
	ldx <__joynew
	stz <__joynew
	cli
	cla
	rts

_vsync:					; vsync() one frame, vsync(n) n frames
	cli
	cpy #0
	bne .n
	ldx #1
.n:	cpx #0
	beq .done
.wait:	lda <__frame
.same:	cmp <__frame
	beq .same
	dex
	bne .wait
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

; ---- sprites: a copy of the 64-entry table in RAM, sent by satb_update ------------------------

__spr_entry:				; __ptr = the current sprite's entry, Y = 0
	lda <__spr
	stz <__ptr+1
	asl a
	asl a
	asl a
	rol <__ptr+1
	clc
	adc #low(__satb)
	sta <__ptr
	lda <__ptr+1
	adc #high(__satb)
	sta <__ptr+1
	cly
	rts

_spr_set:				; (sprite) makes it current
	txa
	and #63
	sta <__spr
	rts

_spr_x:					; (x) on screen
	pha
	jsr __spr_entry
	pla
	ldy #2
	sty <__temp
	ldy #32
	bra __spr_store_off
_spr_y:					; (y) on screen
	pha
	jsr __spr_entry
	pla
	stz <__temp
	ldy #64
__spr_store_off:			; entry word at __temp = primary + Y
	sty <__temp+1
	sax
	clc
	adc <__temp+1
	ldy <__temp
	sta [__ptr],y
	sax
	adc #0
	and #3
	iny
	sta [__ptr],y
	rts

_spr_pattern:				; (VRAM address of the pattern)
	pha
	jsr __spr_entry
	pla
	stx <__temp
	ldx #5
.1:	lsr a
	ror <__temp
	dex
	bne .1
	ldy #5
	sta [__ptr],y
	dey
	lda <__temp
	sta [__ptr],y
	rts

_spr_pal:				; (palette 0 to 15)
	jsr __spr_entry
	ldy #6
	lda [__ptr],y
	and #$F0
	sta <__temp
	txa
	and #$0F
	ora <__temp
	sta [__ptr],y
	rts

_spr_pri:				; (1: in front of the background)
	jsr __spr_entry
	ldy #6
	lda [__ptr],y
	and #$7F
	cpx #0
	beq .1
	ora #$80
.1:	sta [__ptr],y
	rts

_spr_ctrl.2:				; (mask, value) on the size and flip bits
	jsr __spr_entry
	ldy #7
	lda <_al
	eor #$FF
	and [__ptr],y
	sta <__temp
	txa
	and <_al
	ora <__temp
	sta [__ptr],y
	rts

_spr_show:				; spr_show() the current sprite, spr_show(n) sprite n
	cla
	bra __spr_vis
_spr_hide:
	lda #1
__spr_vis:
	cpy #0
	bne .n
	ldx <__spr
.n:	sta <__temp
	txa
	and #63
	tax
	lda <__temp
	sta __spr_hidden,x
	rts

_satb_update:				; satb_update() all 64, satb_update(n) the first n
	cpy #0
	beq .all
	cpx #65
	bcc .n
.all:	ldx #64
.n:	stx <__temp2
	cpx #0
	beq .done
	ldx #low($7F00)
	lda #high($7F00)
	jsr __vram_write_at
	lda #low(__satb)
	sta <__ptr
	lda #high(__satb)
	sta <__ptr+1
	clx
.loop:	cly
	lda __spr_hidden,x
	beq .word
	stz video_data			; hidden: y = 0 puts it above the screen
	stz video_data+1
	ldy #2
.word:	lda [__ptr],y
	sta video_data
	iny
	lda [__ptr],y
	sta video_data+1
	iny
	cpy #8
	bne .word
	lda <__ptr
	clc
	adc #8
	sta <__ptr
	bcc .1
	inc <__ptr+1
.1:	inx
	cpx <__temp2
	bne .loop
.done:	rts
