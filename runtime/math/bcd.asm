; bcd.asm - decimal numbers for scores: byte 0 holds the number of digits (1 to
; 32), then (digits + 1) / 2 bytes of two digits each, the highest first. A
; number never wraps round: a sum too large for its digits stops at all nines.
; not a main file
;
; The decimal flag is set only with interrupts held off, so the interrupt's own
; arithmetic never runs in decimal mode. A, X, Y, __temp, __save are scratch.

__bcd_len:				; (number in __ptr): X = its bytes, Y = its last byte
	lda [__ptr]
	inc a
	lsr a
	tax
	tay
	rts

__bcd_zero:				; the number at __ptr = 0
	jsr __bcd_len
	cla
.1:	sta [__ptr],y
	dey
	bne .1
	rts

_bcd_init.2:				; (number, digits): a number of that many digits, 0
	lda <_bx
	sta <__ptr
	lda <_bx+1
	sta <__ptr+1
	txa
	bne .1
	inc a				; at least one digit
.1:	cmp #33
	bcc .2
	lda #32
.2:	sta [__ptr]
	bra __bcd_zero

_bcd_set.2:				; (number, n): number = n, 0 to 65535
	jsr __bcd_ptr_bx
	phx
	pha
	jsr __bcd_zero
	pla
	plx
	bra __bcd_add_int

__bcd_ptr_bx:				; __ptr = _bx; A, X stay
	ldy <_bx
	sty <__ptr
	ldy <_bx+1
	sty <__ptr+1
	rts

_bcd_add.2:				; (number, n): number += n, 0 to 65535
	ldy <_di
	sty <__ptr
	ldy <_di+1
	sty <__ptr+1
__bcd_add_int:				; number at __ptr += the primary
	stx <__temp
	sta <__temp+1
	php
	sei
	sed
	stz <__save			; __save..+2 = the primary in decimal, lowest byte first
	stz <__save+1
	stz <__save+2
	ldx #16
.bit:	asl <__temp			; doubling in decimal takes each bit from the top
	rol <__temp+1
	lda <__save
	adc <__save
	sta <__save
	lda <__save+1
	adc <__save+1
	sta <__save+1
	lda <__save+2
	adc <__save+2
	sta <__save+2
	dex
	bne .bit
	jsr __bcd_len			; add from the lowest byte up
	clx
	clc
.add:	php
	cla
	cpx #3
	bcs .1
	lda <__save,x
.1:	plp
	adc [__ptr],y
	sta [__ptr],y
	inx
	dey
	bne .add
	bcs .full
	lda [__ptr]			; an odd count leaves the top half of byte 1 empty
	lsr a
	bcc .done
	iny
	lda [__ptr],y
	cmp #$10
	bcc .done
.full:	jsr __bcd_len
	lda #$99
.9:	sta [__ptr],y
	dey
	bne .9
	lda [__ptr]
	lsr a
	bcc .done
	lda #$09
	iny
	sta [__ptr],y
.done:	cld
	plp
	rts

; (dest, source): dest = the value of source; digits that dest has no room for
; are dropped, missing ones are 0.
_bcd_mov.2:
	stx <__temp			; source
	sta <__temp+1
	jsr __bcd_ptr_bx
	lda [__temp]
	inc a
	lsr a
	sta <__save			; source bytes
	jsr __bcd_len			; Y = dest's last byte
.copy:	lda <__save			; source byte to use, counted from its end
	beq .zero
	phy
	tay
	lda [__temp],y
	ply
	dec <__save
	bra .put
.zero:	cla
.put:	sta [__ptr],y
	dey
	bne .copy
	lda [__ptr]			; an odd dest count: its top half stays empty
	lsr a
	bcc .done
	iny
	lda [__ptr],y
	and #$0F
	sta [__ptr],y
.done:	rts

; put_bcd(number, column, row): every digit, leading zeros too.
_put_bcd:
	stx <__save+3			; row
	lda [__stack]			; column
	tay
	lda <__save+3
	jsr __vaddr_y
	ldy #2
	lda [__stack],y
	sta <__temp
	iny
	lda [__stack],y
	sta <__temp+1
	lda [__temp]
	sta <__save			; digits to show
	ldy #1
	lsr a
	bcc .hi
.lo:	lda [__temp],y
	jsr __digit
	jsr __put_c
	iny
	dec <__save
	beq .done
.hi:	lda [__temp],y
	lsr a
	lsr a
	lsr a
	lsr a
	jsr __digit
	jsr __put_c
	dec <__save
	bra .lo
.done:	jmp __release4
