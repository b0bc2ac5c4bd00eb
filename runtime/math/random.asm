; random.asm - the random number generator.
; not a main file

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

_random.1:			; (n): a random number 0 to n-1 (n up to 32768); 0 for n = 0
	stx <__temp2
	sta <__temp2+1
	ora <__temp2
	bne .1
	jmp __ret0
.1:	jsr _rand
	stx <__temp
	sta <__temp+1
	jsr __udiv_go
	ldx <__rem
	lda <__rem+1
	rts
