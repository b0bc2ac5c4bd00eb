; bram.asm - the stand-in card's backup-memory calls, included by card.asm.
; not a main file
;
; The memory is bank $F7, seen at $8000 while a call runs; it answers only
; after $80 is written to $1807 and stops after $1803 is read, as on the
; console's CD unit. Every call maps it, unlocks it, does its work, locks it
; and puts page 4 back; interrupts are held off meanwhile and the caller's
; buffers must not lie in page 4 ($8000-$9FFF).
;
; Layout (addresses as seen at $8000): "HUBM", the end of the memory (word),
; the first free byte (word), 8 zero bytes, then the entries back to back,
; ended by a zero word. Entry: size with this 16-byte head (word), checksum
; (word), name (2-byte user ID and 10 characters), data. The checksum is the
; negated 16-bit sum of the bytes from the name to the entry's end.
;
; Calls (A is the result, Z set when it is 0; X and Y are lost):
; - BM_FORMAT: _ax -> "!BM FORMAT!". Clears the memory, finds its end by
;   reading back what was cleared, writes the header; 0, or 1 for another key.
; - BM_FREE: 0 and _cx = the data bytes one more entry can hold (0 at least).
; - BM_READ: _ax -> name, _bx destination, _cx bytes, _dx offset in the data.
;   0, or 2 when the entry's checksum is wrong (the bytes are copied anyway);
;   _cx = the bytes copied. 1: no such entry.
; - BM_WRITE: _ax -> name, _bx source, _cx bytes, _dx offset. Makes the entry
;   when it is missing and grows it (the new bytes zero) when the write goes
;   past its end, moving the entries after it; 0, or 1 with nothing changed
;   when the memory has no room.
; - BM_DELETE: _ax -> name; 0, or 1: no such entry.
; - BM_FILES: _al = n (from 1), _bx -> 14 bytes: 0 and the n-th entry's name
;   and data size there; 1 and _al = the number of entries when there are
;   fewer than n (or n is 0).
; With LOSING_WRITES defined, BM_WRITE drops the last byte it is given (the
; entry and its checksum agree all the same), for the programs' checks of
; what they wrote.
; Every call but BM_FORMAT gives $FF when the memory does not start "HUBM",
; and trusts the rest of the header and the entries, as a real card is
; documented to do.

BRAM_UNLOCK	.equ $1807
BRAM_LOCK	.equ $1803
BRAM_BANK	.equ $F7
BRAM		.equ $8000
BRAM_TOP	.equ $A000		; no more than 8 KB
HEAD		.equ 16			; bytes before an entry's data
FIRST		.equ BRAM+16		; the first entry

; the calls' own, in the zero page that the CD calls use while they run
bm_e		.equ $20E0		; the entry at hand (word)
bm_p		.equ $20E2		; source of a copy (word)
bm_q		.equ $20E4		; destination of a copy (word)
bm_n		.equ $20E6		; bytes to copy or add up (word)
bm_sum		.equ $20E8		; checksum (word)
bm_t		.equ $20EA		; scratch (word)
bm_free		.equ $20EC		; the first free byte (word)
bm_end		.equ $20EE		; the end of the memory (word)
bm_size		.equ $20F0		; the entry's size (word)
bm_k		.equ $20F2		; entries counted
_ax		.equ _al
_cx		.equ _cl
_dx		.equ _dl

bm_format:	ldx #0
		bra bm_call
bm_free_call:	ldx #2
		bra bm_call
bm_read:	ldx #4
		bra bm_call
bm_write:	ldx #6
		bra bm_call
bm_delete:	ldx #8
		bra bm_call
bm_files:	ldx #10
		; fall through

; Runs body X with the memory mapped and unlocked; A = its result.
bm_call:
	jsr check_guard
	php
	sei
	tma #4
	pha
	lda #BRAM_BANK
	tam #4
	lda #$80
	sta BRAM_UNLOCK
	jsr .body
	tax
	lda BRAM_LOCK
	pla
	tam #4
	plp
	txa
	rts
.body:	jmp [bm_bodies,x]

bm_bodies:
	.dw format, free_body, read_body, write_body, delete_body, files_body

; ---- helpers -----------------------------------------------------------------

; bm_e = FIRST
first:
	lda #low(FIRST)
	sta <bm_e
	lda #high(FIRST)
	sta <bm_e+1
	rts

; bm_size = the word at bm_e; Z set when it is 0
entry_size:
	lda [bm_e]
	sta <bm_size
	ldy #1
	lda [bm_e],y
	sta <bm_size+1
	ora <bm_size
	rts

; bm_e += bm_size
next:
	clc
	lda <bm_e
	adc <bm_size
	sta <bm_e
	lda <bm_e+1
	adc <bm_size+1
	sta <bm_e+1
	rts

; Checks the header as a real card is documented to: C clear and bm_end,
; bm_free read when it starts "HUBM", C set when not. Pointers and entries are
; trusted as they are, so the programs' own checks are what stands between
; them and a damaged memory.
check:
	ldx #3
.h:	lda BRAM,x
	cmp hubm,x
	bne .bad
	dex
	bpl .h
	lda BRAM+4
	sta <bm_end
	lda BRAM+5
	sta <bm_end+1
	lda BRAM+6
	sta <bm_free
	lda BRAM+7
	sta <bm_free+1
	clc
	rts
.bad:	sec
	rts

hubm:	.db "HUBM"

; Finds the entry named at _ax: C set and bm_e, bm_size when there is one,
; C clear and bm_e = the first free byte when not. The layout was checked.
find:
	jsr first
.walk:	jsr entry_size
	beq .none
	jsr name_at
	ldy #11
.cmp:	lda [bm_p],y
	cmp [_ax],y
	bne .other
	dey
	bpl .cmp
	sec
	rts
.other:	jsr next
	bra .walk
.none:	clc
	rts

; bm_p = the name of the entry at bm_e
name_at:
	clc
	lda <bm_e
	adc #4
	sta <bm_p
	lda <bm_e+1
	adc #0
	sta <bm_p+1
	rts

; bm_sum = the sum of bm_n bytes from bm_p (bm_p moves past them)
add_up:
	stz <bm_sum
	stz <bm_sum+1
.loop:	lda <bm_n
	ora <bm_n+1
	beq .out
	clc
	lda [bm_p]
	adc <bm_sum
	sta <bm_sum
	bcc .inc
	inc <bm_sum+1
.inc:	jsr step_p
	jsr count_down
	bra .loop
.out:	rts

step_p:
	inc <bm_p
	bne .1
	inc <bm_p+1
.1:	rts

step_q:
	inc <bm_q
	bne .1
	inc <bm_q+1
.1:	rts

count_down:
	lda <bm_n
	bne .1
	dec <bm_n+1
.1:	dec <bm_n
	rts

; bm_sum = the sum of the entry at bm_e from its name to its end (bm_size long)
entry_sum:
	jsr name_at
	sec
	lda <bm_size
	sbc #4
	sta <bm_n
	lda <bm_size+1
	sbc #0
	sta <bm_n+1
	bra add_up

; Copies bm_n bytes from bm_p to bm_q, lowest first (safe when bm_q < bm_p).
copy_up:
.loop:	lda <bm_n
	ora <bm_n+1
	beq .out
	lda [bm_p]
	sta [bm_q]
	jsr step_p
	jsr step_q
	jsr count_down
	bra .loop
.out:	rts

; Copies bm_n bytes ending before bm_p to those ending before bm_q, highest
; first (safe when bm_q > bm_p).
copy_down:
.loop:	lda <bm_n
	ora <bm_n+1
	beq .out
	lda <bm_p
	bne .1
	dec <bm_p+1
.1:	dec <bm_p
	lda <bm_q
	bne .2
	dec <bm_q+1
.2:	dec <bm_q
	lda [bm_p]
	sta [bm_q]
	jsr count_down
	bra .loop
.out:	rts

; Zeroes bm_n bytes from bm_q.
clear:
.loop:	lda <bm_n
	ora <bm_n+1
	beq .out
	cla
	sta [bm_q]
	jsr step_q
	jsr count_down
	bra .loop
.out:	rts

; bm_p = bm_e + HEAD + _dx: where the call's bytes start in the data
data_at:
	clc
	lda <bm_e
	adc #HEAD
	sta <bm_t
	lda <bm_e+1
	adc #0
	sta <bm_t+1
	clc
	lda <bm_t
	adc <_dx
	sta <bm_p
	lda <bm_t+1
	adc <_dx+1
	sta <bm_p+1
	rts

; Writes the first free byte into the header.
store_free:
	lda <bm_free
	sta BRAM+6
	lda <bm_free+1
	sta BRAM+7
	rts

; ---- the calls ---------------------------------------------------------------

format:
	ldy #10
.key:	lda [_ax],y
	cmp format_key,y
	bne .wrong
	dey
	bpl .key
	; clear page by page; the first page that does not read back as cleared
	; is the end of the memory
	stz <bm_q
	lda #high(BRAM)
	sta <bm_q+1
.page:	cly
	cla
.z:	sta [bm_q],y
	iny
	bne .z
	lda [bm_q]
	bne .end
	inc <bm_q+1
	lda <bm_q+1
	cmp #high(BRAM_TOP)
	bne .page
.end:	ldx #3
.h:	lda hubm,x
	sta BRAM,x
	dex
	bpl .h
	stz BRAM+4
	lda <bm_q+1
	sta BRAM+5
	lda #low(FIRST)
	sta BRAM+6
	lda #high(FIRST)
	sta BRAM+7
	cla
	rts
.wrong:	lda #1
	rts

format_key:
	.db "!BM FORMAT!"

free_body:
	jsr check
	bcs unformatted
	sec				; end - free - 18
	lda <bm_end
	sbc <bm_free
	sta <_cx
	lda <bm_end+1
	sbc <bm_free+1
	sta <_cx+1
	sec
	lda <_cx
	sbc #HEAD+2
	sta <_cx
	lda <_cx+1
	sbc #0
	sta <_cx+1
	bcs .ok
	stz <_cx
	stz <_cx+1
.ok:	cla
	rts

unformatted:
	lda #$FF
	rts

read_body:
	jsr check
	bcs unformatted
	jsr find
	bcc not_found
	jsr entry_sum			; 2 when the checksum does not hold
	ldy #2
	clc
	lda [bm_e],y
	adc <bm_sum
	sta <bm_t
	iny
	lda [bm_e],y
	adc <bm_sum+1
	ora <bm_t
	beq .sound
	lda #2
.sound:	pha
	sec				; bytes after the offset: size - HEAD - offset
	lda <bm_size
	sbc #HEAD
	sta <bm_n
	lda <bm_size+1
	sbc #0
	sta <bm_n+1
	sec
	lda <bm_n
	sbc <_dx
	sta <bm_n
	lda <bm_n+1
	sbc <_dx+1
	sta <bm_n+1
	bcs .some
	stz <bm_n			; the offset is past the end
	stz <bm_n+1
.some:	lda <_cx			; no more than asked for
	cmp <bm_n
	lda <_cx+1
	sbc <bm_n+1
	bcs .copy
	lda <_cx
	sta <bm_n
	lda <_cx+1
	sta <bm_n+1
.copy:	lda <bm_n
	sta <_cx
	lda <bm_n+1
	sta <_cx+1
	jsr data_at
	lda <_bx
	sta <bm_q
	lda <_bx+1
	sta <bm_q+1
	jsr copy_up
	pla
	rts

not_found:
	lda #1
	rts

delete_body:
	jsr check
	bcs unformatted
	jsr find
	bcc not_found
	jsr next_part			; the entries after it and the end word move down
	lda <bm_e
	sta <bm_q
	lda <bm_e+1
	sta <bm_q+1
	jsr copy_up
	sec
	lda <bm_free
	sbc <bm_size
	sta <bm_free
	lda <bm_free+1
	sbc <bm_size+1
	sta <bm_free+1
	lda <bm_size			; what they left is cleared
	sta <bm_n
	lda <bm_size+1
	sta <bm_n+1
	jsr clear
	jsr store_free
	cla
	rts

; bm_p = bm_e + bm_size, bm_n = the bytes from there to the end word's end
next_part:
	clc
	lda <bm_e
	adc <bm_size
	sta <bm_p
	lda <bm_e+1
	adc <bm_size+1
	sta <bm_p+1
	clc
	lda <bm_free
	adc #2
	sta <bm_n
	lda <bm_free+1
	adc #0
	sta <bm_n+1
	sec
	lda <bm_n
	sbc <bm_p
	sta <bm_n
	lda <bm_n+1
	sbc <bm_p+1
	sta <bm_n+1
	rts

write_body:
	jsr check
	bcc .valid
	jmp unformatted
.valid:	clc				; bm_t = offset + bytes: the data size it needs
	lda <_dx
	adc <_cx
	sta <bm_t
	lda <_dx+1
	adc <_cx+1
	sta <bm_t+1
	bcs .full
	jsr find
	bcc .new
	sec				; grows by bm_t - (size - HEAD), when more than 0
	lda <bm_size
	sbc #HEAD
	sta <bm_sum
	lda <bm_size+1
	sbc #0
	sta <bm_sum+1
	sec
	lda <bm_t
	sbc <bm_sum
	sta <bm_t
	lda <bm_t+1
	sbc <bm_sum+1
	sta <bm_t+1
	bcs .room
	stz <bm_t
	stz <bm_t+1
	bra .room
.new:	clc
	lda <bm_t
	adc #HEAD
	sta <bm_t
	lda <bm_t+1
	adc #0
	sta <bm_t+1
	bcs .full
.room:	clc				; free + growth + 2 <= end
	lda <bm_free
	adc <bm_t
	sta <bm_sum
	lda <bm_free+1
	adc <bm_t+1
	sta <bm_sum+1
	bcs .full
	clc
	lda <bm_sum
	adc #2
	sta <bm_sum
	lda <bm_sum+1
	adc #0
	sta <bm_sum+1
	bcs .full
	lda <bm_end
	cmp <bm_sum
	lda <bm_end+1
	sbc <bm_sum+1
	bcs .fits
.full:	lda #1
	rts
.fits:	jsr entry_size
	bne .grow
	; a new entry at the first free byte: its head, zeroes up to the end word
	lda <bm_t
	sta [bm_e]
	ldy #1
	lda <bm_t+1
	sta [bm_e],y
	lda <bm_t
	sta <bm_size
	lda <bm_t+1
	sta <bm_size+1
	clc
	lda <bm_e
	adc #2
	sta <bm_q
	lda <bm_e+1
	adc #0
	sta <bm_q+1
	lda <bm_t
	sta <bm_n
	lda <bm_t+1
	sta <bm_n+1
	jsr clear			; size - 2 bytes and the end word
	jsr name_at
	ldy #11
.name:	lda [_ax],y
	sta [bm_p],y
	dey
	bpl .name
	bra .grown
.grow:	lda <bm_t
	ora <bm_t+1
	beq .put
	jsr next_part			; what follows moves up by the growth
	clc
	lda <bm_p
	adc <bm_n
	sta <bm_p
	lda <bm_p+1
	adc <bm_n+1
	sta <bm_p+1
	clc
	lda <bm_p
	adc <bm_t
	sta <bm_q
	lda <bm_p+1
	adc <bm_t+1
	sta <bm_q+1
	jsr copy_down
	lda <bm_p			; bm_p is back at the old end: clear the gap
	sta <bm_q
	lda <bm_p+1
	sta <bm_q+1
	lda <bm_t
	sta <bm_n
	lda <bm_t+1
	sta <bm_n+1
	jsr clear
	clc
	lda <bm_size
	adc <bm_t
	sta <bm_size
	sta [bm_e]
	lda <bm_size+1
	adc <bm_t+1
	sta <bm_size+1
	ldy #1
	sta [bm_e],y
.grown:	clc
	lda <bm_free
	adc <bm_t
	sta <bm_free
	lda <bm_free+1
	adc <bm_t+1
	sta <bm_free+1
	jsr store_free
.put:	jsr data_at			; the bytes, then the checksum
	lda <bm_p
	sta <bm_q
	lda <bm_p+1
	sta <bm_q+1
	lda <_bx
	sta <bm_p
	lda <_bx+1
	sta <bm_p+1
	lda <_cx
	sta <bm_n
	lda <_cx+1
	sta <bm_n+1
	.ifdef LOSING_WRITES
	ora <bm_n			; a memory that drops the last byte of each write
	beq .lost
	jsr count_down
.lost:
	.endif
	jsr copy_up
	jsr entry_sum
	ldy #2
	sec
	cla
	sbc <bm_sum
	sta [bm_e],y
	iny
	cla
	sbc <bm_sum+1
	sta [bm_e],y
	cla
	rts

files_body:
	jsr check
	bcc .valid
	jmp unformatted
.valid:	stz <bm_k
	jsr first
.walk:	jsr entry_size
	beq .few
	inc <bm_k
	lda <bm_k
	cmp <_al
	beq .this
	jsr next
	bra .walk
.this:	jsr name_at			; name, then data size
	ldy #11
.name:	lda [bm_p],y
	sta [_bx],y
	dey
	bpl .name
	ldy #12
	sec
	lda <bm_size
	sbc #HEAD
	sta [_bx],y
	iny
	lda <bm_size+1
	sbc #0
	sta [_bx],y
	cla
	rts
.few:	lda <bm_k
	sta <_al
	lda #1
	rts
