; layout.asm - the stored layout checked by the library itself, in every build:
; a card trusts any header that starts "HUBM", so the library looks at the
; pointers and the chain of entries before it lets a card (or its own calls,
; cardless.asm) work on them. Layout and results as in memory.asm, entries.asm.
; not a main file

BRAM_FIRST	.equ $8010		; the first entry, just past the header
BRAM_END	.equ $8800		; just past the 2 KB the console has

	.bss
__bm_end:	.ds 2			; from a sound header: just past the memory
__bm_free:	.ds 2			; the first free byte
__bm_want:	.ds 1			; __bm_walk: non-zero to add up every entry
__bm_bad:	.ds 1			; __bm_walk: entries whose checksum fails
	.code

__bm_hubm:	.db "HUBM"

; __bm_walk: with the memory open (see __bm_open): C clear when the layout
; holds - "HUBM", $8010 <= first free byte, first free + 2 <= end <= $8800,
; entries of at least a head (16 bytes) each, chained up to the first free
; byte, where a zero word lies - with __bm_end and __bm_free read; C set when
; not. With A not 0, also counts the entries whose checksum fails in
; __bm_bad. Takes __ptr, __temp, __temp2, __rem, __save; X, Y lost.
__bm_walk:
	sta __bm_want
	stz __bm_bad
	ldx #3
.hubm:	lda $8000,x
	cmp __bm_hubm,x
	bne .bad
	dex
	bpl .hubm
	bra .head
.bad:	sec
	rts
.head:	tii $8004, __bm_end, 4		; the end, then the first free byte
	lda __bm_free			; the first entry <= first free
	cmp #low(BRAM_FIRST)
	lda __bm_free+1
	sbc #high(BRAM_FIRST)
	bcc .bad
	sec				; end - first free >= 2
	lda __bm_end
	sbc __bm_free
	tax
	lda __bm_end+1
	sbc __bm_free+1
	bcc .bad
	bne .top
	cpx #2
	bcc .bad
.top:	lda #low(BRAM_END)		; end <= $8800
	cmp __bm_end
	lda #high(BRAM_END)
	sbc __bm_end+1
	bcc .bad
	jsr __bm_first
.entry:	lda <__ptr			; at the first free byte: the end word
	cmp __bm_free
	bne .size
	lda <__ptr+1
	cmp __bm_free+1
	bne .size
	jsr __bm_size_at
	bne .bad
	clc
	rts
.size:	jsr __bm_size_at
	lda <__rem+1
	bne .long
	lda <__rem
	cmp #16
	bcc .bad			; a head at least
.long:	jsr __bm_end_at			; the next entry, at most the first free byte
	bcs .bad
	lda __bm_free
	cmp <__temp
	lda __bm_free+1
	sbc <__temp+1
	bcc .bad
	lda __bm_want
	beq .next
	jsr __bm_sum
	beq .next
	inc __bm_bad
.next:	lda <__temp
	sta <__ptr
	lda <__temp+1
	sta <__ptr+1
	bra .entry

; __bm_first: __ptr = the first entry's address; A lost
__bm_first:
	lda #low(BRAM_FIRST)
	sta <__ptr
	lda #high(BRAM_FIRST)
	sta <__ptr+1
	rts

; __bm_size_at: __rem = the word at __ptr (an entry's size with its head), Z
; set when it is 0; A, Y lost
__bm_size_at:
	lda [__ptr]
	sta <__rem
	ldy #1
	lda [__ptr],y
	sta <__rem+1
	ora <__rem
	rts

; __bm_end_at: __temp = the end of the entry at __ptr (__rem long), C set
; when that is past $FFFF; A lost
__bm_end_at:
	clc
	lda <__ptr
	adc <__rem
	sta <__temp
	lda <__ptr+1
	adc <__rem+1
	sta <__temp+1
	rts

; __bm_name_at: __temp2 = the name of the entry at __ptr; A lost
__bm_name_at:
	clc
	lda <__ptr
	adc #4
	sta <__temp2
	lda <__ptr+1
	adc #0
	sta <__temp2+1
	rts

; __bm_sum: adds up the entry at __ptr, __rem bytes long: its stored checksum
; and every byte from its name to its end. Z set when that is 0 (the checksum
; holds); the sum in __save+2 (word). __temp2, __save lost; A, Y lost.
__bm_sum:
	ldy #2
	lda [__ptr],y
	sta <__save+2
	iny
	lda [__ptr],y
	sta <__save+3
	jsr __bm_name_at
	sec
	lda <__rem
	sbc #4
	sta <__save
	lda <__rem+1
	sbc #0
	sta <__save+1
	cly
.add:	lda <__save
	ora <__save+1
	beq .out
	lda [__temp2],y
	clc
	adc <__save+2
	sta <__save+2
	bcc .step
	inc <__save+3
.step:	iny
	bne .count
	inc <__temp2+1
.count:	lda <__save
	bne .low
	dec <__save+1
.low:	dec <__save
	bra .add
.out:	lda <__save+2
	ora <__save+3
	rts

; __bm_sound: C clear when the memory holds the layout (see __bm_walk), with
; __bm_end and __bm_free read. A, X, Y lost; _ax.._dx kept.
__bm_sound:
	__bm_open
	cla
	jsr __bm_walk
	cla
	rol a
	tax
	__bm_close
	cpx #1
	rts
