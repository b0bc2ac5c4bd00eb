; memory.asm - bytes and words anywhere in the CPU's address space.
; not a main file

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

_peek.1:					; (address): the byte there
	stx <__ptr
	sta <__ptr+1
	lda [__ptr]
	tax
	cla
	rts

_peekw.1:				; (address): the word there, low byte first
	stx <__ptr
	sta <__ptr+1
	lda [__ptr]
	tax
	ldy #1
	lda [__ptr],y
	rts

_memset.3:				; (address, value, count): count bytes set to value; returns address
	stx <__temp
	sta <__temp+1
	ldy #4
	jsr __fc_take			; __fc = value, __fc+2 = address
	lda <__fc+3
	sta <__ptr+1
	ldy <__fc+2			; Y runs on from the low byte, the page stays in __ptr+1
	stz <__ptr
.loop:	jsr __count_ok
	beq .done
	lda <__fc
	sta [__ptr],y
	iny
	bne .1
	inc <__ptr+1
.1:	jsr __count_down
	bra .loop
.done:	ldx <__fc+2
	lda <__fc+3
	rts

_abs.1:				; (n): n without its sign; -32768 stays
	cmp #$80
	bcc .done
	jmp __negw_r
.done:	rts

; ---- initial values of C globals -----------------------------------------------------------

; init_data: copies the initial values of C globals from their ROM image into RAM;
; the compiled main calls it first when the program gives globals initial values.
; Takes X/A = the address of the table: records of RAM address (word), byte count
; (word) and the bytes; a RAM address of 0 ends it. Returns nothing; clobbers A, X,
; Y, __ptr, __temp and __temp2.
init_data:
	stx <__ptr
	sta <__ptr+1
.record:
	ldy #3
.head:	lda [__ptr],y			; address and count into __temp, __temp2
	sta __temp,y
	dey
	bpl .head
	lda <__temp
	ora <__temp+1
	beq .done
	clc				; past the head
	lda <__ptr
	adc #4
	sta <__ptr
	bcc .count
	inc <__ptr+1
.count:	lda <__temp2
	ora <__temp2+1
	beq .record
	lda [__ptr]
	sta [__temp]
	inc <__ptr
	bne .1
	inc <__ptr+1
.1:	inc <__temp
	bne .2
	inc <__temp+1
.2:	lda <__temp2
	bne .3
	dec <__temp2+1
.3:	dec <__temp2
	bra .count
.done:	rts
