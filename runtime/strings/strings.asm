; strings.asm - C strings and memory blocks: copy, append, compare.
; not a main file
;
; Fastcall arguments: _di the destination (or first string), _si the source (or
; second string), the primary the count where there is one. _di and _si move;
; A, X, Y, __temp and __save are scratch.

__inc_di:				; _di += 1; A stays
	inc <_di
	bne .1
	inc <_di+1
.1:	rts

__inc_si:				; _si += 1; A stays
	inc <_si
	bne .1
	inc <_si+1
.1:	rts

__keep_di:				; __save = _di, the value the copying functions return
	lda <_di
	sta <__save
	lda <_di+1
	sta <__save+1
	rts

__ret_save:				; primary = __save
	ldx <__save
	lda <__save+1
	rts

__count_in:				; __temp = the count in the primary
	stx <__temp
	sta <__temp+1
	rts

__di_to_end:				; _di moves to the zero that ends its string
.scan:	lda [_di]
	beq .done
	jsr __inc_di
	bra .scan
.done:	rts

_strcpy.2:				; (dest, src): src with its zero to dest; returns dest
	jsr __keep_di
__strcpy_go:
.loop:	lda [_si]
	sta [_di]
	beq .done
	jsr __inc_si
	jsr __inc_di
	bra .loop
.done:	bra __ret_save

_strcat.2:				; (dest, src): src appended to dest; returns dest
	jsr __keep_di
	jsr __di_to_end
	bra __strcpy_go

; (dest, src, n): n bytes to dest: src, then zeros once src has ended. As in C,
; dest gets no zero when src has n characters or more. Returns dest.
_strncpy.3:
	jsr __count_in
	jsr __keep_di
.loop:	jsr __count_ok
	beq __ret_save
	lda [_si]
	sta [_di]
	beq .pad			; src has ended: stay on its zero
	jsr __inc_si
.pad:	jsr __inc_di
	jsr __count_down
	bra .loop

; (dest, src, n): at most n characters of src appended to dest, then a zero
; (n + 1 bytes at most). Returns dest.
_strncat.3:
	jsr __count_in
	jsr __keep_di
	jsr __di_to_end
.loop:	jsr __count_ok
	beq .end
	lda [_si]
	beq .end
	sta [_di]
	jsr __inc_si
	jsr __inc_di
	jsr __count_down
	bra .loop
.end:	cla
	sta [_di]
	bra __ret_save

_memcpy.3:				; (dest, src, n): n bytes; returns dest
	jsr __count_in
	jsr __keep_di
.loop:	jsr __count_ok
	beq __ret_save
	lda [_si]
	sta [_di]
	jsr __inc_si
	jsr __inc_di
	jsr __count_down
	bra .loop

; Comparisons return -1, 0 or 1 as the first differing byte of the first
; argument is below, equal to or above that of the second (bytes unsigned).
_strcmp.2:				; (s1, s2)
	lda #$FF			; no count: as good as endless
	sta <__temp
	sta <__temp+1
	bra __strncmp_go

_strncmp.3:				; (s1, s2, n): at most n characters
	jsr __count_in
__strncmp_go:
	sec				; strings end at their zero
	bra __compare

_memcmp.3:				; (p1, p2, n): n bytes, zeros included
	jsr __count_in
	clc
__compare:
	cla
	ror a
	sta <__save+2			; bit 7: stop at a zero
.loop:	jsr __count_ok
	beq .same
	lda [_di]
	cmp [_si]
	bne .differ
	bit <__save+2
	bpl .next
	tax
	beq .same			; both ended together
.next:	jsr __inc_si
	jsr __inc_di
	jsr __count_down
	bra .loop
.differ:
	bcc .below
	ldx #1
	cla
	rts
.below:	ldx #$FF
	txa
	rts
.same:	jmp __ret0

_strlen.1:			; (string): its length before the zero
	stx <__ptr
	sta <__ptr+1
	clx
	cla
	cly
.loop:	pha
	lda [__ptr],y
	beq .done
	pla
	inx
	bne .1
	inc a
.1:	iny
	bne .loop
	inc <__ptr+1
	bra .loop
.done:	pla
	rts
