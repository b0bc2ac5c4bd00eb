; memory.asm - the backup memory as a whole: format it, ask for its free room,
; check every entry, and bytes read or written as they are. Results as in
; entries.asm; the layout in layout.asm.
; not a main file
;
; The memory is bank $F7, 2 KB on the console's CD unit, seen at $8000-$87FF
; while it is open; the CD unit keeps it locked but while $80 written to
; $1807 holds (reading $1803 locks it again). A cartridge reaches it the
; same way (the writes to $1807/$1803 do no harm where nothing locks it).

BRAM_BANK	.equ $F7
BRAM_UNLOCK	.equ $1807
BRAM_LOCK	.equ $1803

; __bm_open: puts the memory at page 4 and unlocks it; flags and page 4 on the
; stack, interrupts off. A and X are lost.
__bm_open	.macro
	php
	sei
	tma #4
	pha
	lda #BRAM_BANK
	tam #4
	lda #$80
	sta BRAM_UNLOCK
	.endm

; __bm_close: locks the memory and puts page 4 and the flags back; X, Y kept
__bm_close	.macro
	lda BRAM_LOCK
	pla
	tam #4
	plp
	.endm

; the card formats only when given this key
__bm_key:	.db "!BM FORMAT!"
__bm_zeroes:	.ds BM_CHUNK		; what a new entry holds

_bm_format:				; (): clears the whole memory, every program's saves
					; included, and writes an empty header; BM_OK, or
					; BM_WRITE_ERROR when the memory does not hold it
	lda #low(__bm_key)
	sta <_ax
	lda #high(__bm_key)
	sta <_ax+1
	ldy #BM_FORMAT
	jsr __bm_card
	bne .error
	ldy #BM_FREE			; a sound header, and room in it
	jsr __bm_card
	bne .error
	jmp __bm_primary
.error:	lda #BM_WRITE_ERROR
	jmp __bm_primary

_bm_free:				; (): the data bytes one more entry can hold, or -1
					; when the memory does not hold the layout
	ldy #BM_FREE
	jsr __bm_card
	bne .none
	ldx <_cx
	lda <_cx+1
	rts
.none:	ldx #$FF
	txa
	rts

_bm_check:				; (): BM_OK when the memory holds the layout and every
					; entry's checksum holds (every entry, whatever its
					; name); BM_BAD_CHECKSUM when one does not,
					; BM_UNFORMATTED. The library looks itself: no card
					; call
	__bm_open
	lda #1
	jsr __bm_walk
	ldx #BM_UNFORMATTED
	bcs .out
	clx
	lda __bm_bad
	beq .out
	ldx #BM_BAD_CHECKSUM
.out:	__bm_close
	txa
	jmp __bm_primary

; __bm_address: C clear when _bx lies in $8000-$87FF, the memory
__bm_address:
	lda <_bx+1
	cmp #$80
	bcc .no
	cmp #high(BRAM_END)
	bcs .out
	clc
	rts
.no:	sec
.out:	rts

_bm_rawwrite.2:				; (address, byte): stores the byte at that address of
					; the memory ($8000-$87FF) as it is, no checksum
					; changed, and reads it back; BM_OK, BM_BAD_ADDRESS,
					; BM_WRITE_ERROR
	jsr __bm_address
	bcs .bad
	stx <__temp
	__bm_open
	lda <__temp
	sta [_bx]
	cly
	cmp [_bx]
	beq .same
	iny
.same:	__bm_close
	tya
	beq .ok
	ldx #BM_WRITE_ERROR
	cla
	rts
.ok:	clx
	cla
	rts
.bad:	ldx #BM_BAD_ADDRESS
	cla
	rts

_bm_rawread:				; (address): the byte at that address of the memory
					; ($8000-$87FF), or -1 for an address outside it
	stx <_bx
	sta <_bx+1
	jsr __bm_address
	bcs .bad
	__bm_open
	lda [_bx]
	tax
	__bm_close
	cla
	rts
.bad:	ldx #$FF
	txa
	rts
