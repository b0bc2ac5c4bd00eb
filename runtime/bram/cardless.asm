; cardless.asm - a cartridge program has no system card: the library does the
; card's six backup-memory calls itself, on the same stored layout, so that
; what a cartridge game saves sits beside what CD games save through the card.
; Cartridge builds only; in bank 0 (bank 1 is the crowded one).
; not a main file
;
; __bm_own takes the card's call numbers and registers (cd/card.asm, BM_FORMAT
; ... BM_FILES): _ax -> name, _bx buffer, _cx length, _dx offset, and gives
; the card's results in A (N and Z set from it) and _cx, _al. Every call but
; BM_FORMAT first checks the layout (layout.asm): $FF when it does not hold.
; The memory is at page 4 with interrupts off for the whole call, so no
; buffer may lie in $8000-$9FFF. X and Y are lost, and __ptr, __temp,
; __temp2, __rem and __save; _si, _di and _bp are kept.

	.bss
__bm_need:	.ds 2			; BM_WRITE: bytes the entry grows by, or a new one's size
	.code

__bm_own:
	__bm_open
	jsr .call
	tax
	__bm_close
	txa
	rts
.call:	tya
	sec
	sbc #BM_FORMAT
	asl a
	tax
	beq .body			; BM_FORMAT: any memory
	phx
	cla
	jsr __bm_walk
	plx
	bcc .body
	lda #$FF
	rts
.body:	jmp [.calls,x]
.calls:	.dw __bm_own_format, __bm_own_free, __bm_own_read, __bm_own_write
	.dw __bm_own_delete, __bm_own_files

; ---- helpers -----------------------------------------------------------------

; __bm_find: the first entry named at _ax: C set, __ptr at it and __rem its
; size when there is one; else C clear, __ptr at the first free byte, __rem 0
__bm_find:
	jsr __bm_first
.entry:	jsr __bm_size_at
	beq .none
	jsr __bm_name_at
	ldy #11
.cmp:	lda [__temp2],y
	cmp [_ax],y
	bne .other
	dey
	bpl .cmp
	sec
	rts
.other:	jsr __bm_next
	bra .entry
.none:	clc
	rts

; __bm_next: __ptr += __rem
__bm_next:
	clc
	lda <__ptr
	adc <__rem
	sta <__ptr
	lda <__ptr+1
	adc <__rem+1
	sta <__ptr+1
	rts

; __bm_tail: __temp = the end of the entry at __ptr (__rem long), __save =
; the bytes from there to the end word's end
__bm_tail:
	jsr __bm_end_at
	sec
	lda __bm_free
	sbc <__temp
	sta <__save
	lda __bm_free+1
	sbc <__temp+1
	sta <__save+1
	clc
	lda <__save
	adc #2
	sta <__save
	bcc .out
	inc <__save+1
.out:	rts

; __bm_up: copies __save bytes from __temp to __temp2, lowest first (both
; move past them)
__bm_up:
	lda <__save
	ora <__save+1
	beq .out
	lda [__temp]
	sta [__temp2]
	inc <__temp
	bne .q
	inc <__temp+1
.q:	inc <__temp2
	bne .n
	inc <__temp2+1
.n:	jsr __bm_count
	bra __bm_up
.out:	rts

; __bm_down: copies the __save bytes that end before __temp to those that end
; before __temp2, highest first
__bm_down:
	lda <__save
	ora <__save+1
	beq .out
	lda <__temp
	bne .p
	dec <__temp+1
.p:	dec <__temp
	lda <__temp2
	bne .q
	dec <__temp2+1
.q:	dec <__temp2
	lda [__temp]
	sta [__temp2]
	jsr __bm_count
	bra __bm_down
.out:	rts

; __bm_clear: zeroes __save bytes from __temp2 on
__bm_clear:
	lda <__save
	ora <__save+1
	beq .out
	cla
	sta [__temp2]
	inc <__temp2
	bne .n
	inc <__temp2+1
.n:	jsr __bm_count
	bra __bm_clear
.out:	rts

; __bm_count: __save -= 1
__bm_count:
	lda <__save
	bne .low
	dec <__save+1
.low:	dec <__save
	rts

; __bm_free_by: __bm_free += A:X (A high), written to the header too
__bm_free_by:
	pha
	txa
	clc
	adc __bm_free
	sta __bm_free
	sta $8006
	pla
	adc __bm_free+1
	sta __bm_free+1
	sta $8007
	rts

; __bm_data: __temp2 = where byte _dx of the data of the entry at __ptr is
__bm_data:
	clc
	lda <__ptr
	adc #16
	sta <__temp2
	lda <__ptr+1
	adc #0
	sta <__temp2+1
	clc
	lda <__temp2
	adc <_dx
	sta <__temp2
	lda <__temp2+1
	adc <_dx+1
	sta <__temp2+1
	rts

; ---- the calls ---------------------------------------------------------------

; BM_FORMAT: the whole memory cleared page by page, its end the first page that
; does not read back cleared (at most $8800), and an empty header; 0, or 1 when
; _ax is not the key
__bm_own_format:
	ldy #10
.key:	lda [_ax],y
	cmp __bm_key,y
	bne .wrong
	dey
	bpl .key
	stz <__temp2
	lda #$80
	sta <__temp2+1
.page:	cly
	cla
.zero:	sta [__temp2],y
	iny
	bne .zero
.check:	lda [__temp2],y
	bne .end
	iny
	bne .check
	inc <__temp2+1
	lda <__temp2+1
	cmp #high(BRAM_END)
	bne .page
.end:	tii __bm_hubm, $8000, 4
	stz $8004
	lda <__temp2+1
	sta $8005
	lda #low(BRAM_FIRST)
	sta $8006
	lda #high(BRAM_FIRST)
	sta $8007
	cla
	rts
.wrong:	lda #1
	rts

; BM_FREE: 0, _cx = end - first free - 18 (a head and the end word), or 0
__bm_own_free:
	sec
	lda __bm_end
	sbc __bm_free
	tax
	lda __bm_end+1
	sbc __bm_free+1
	tay
	txa
	sec
	sbc #16+2
	sta <_cx
	tya
	sbc #0
	sta <_cx+1
	bcs .out
	stz <_cx
	stz <_cx+1
.out:	cla
	rts

; BM_READ: 0 (2 when the checksum fails, the bytes copied all the same) and
; _cx = the bytes copied: no more than asked for, none past the entry's end;
; 1 when there is no such entry
__bm_own_read:
	jsr __bm_find
	bcs .found
	lda #1
	rts
.found:	jsr __bm_sum
	beq .sound
	lda #2
.sound:	pha
	sec				; __save = size - 16 - offset, or 0
	lda <__rem
	sbc #16
	sta <__save
	lda <__rem+1
	sbc #0
	sta <__save+1
	sec
	lda <__save
	sbc <_dx
	sta <__save
	lda <__save+1
	sbc <_dx+1
	sta <__save+1
	bcs .less
	stz <__save
	stz <__save+1
.less:	lda <_cx			; at most _cx
	cmp <__save
	lda <_cx+1
	sbc <__save+1
	bcs .copy
	lda <_cx
	sta <__save
	lda <_cx+1
	sta <__save+1
.copy:	lda <__save
	sta <_cx
	lda <__save+1
	sta <_cx+1
	jsr __bm_data
	lda <__temp2
	sta <__temp
	lda <__temp2+1
	sta <__temp+1
	lda <_bx
	sta <__temp2
	lda <_bx+1
	sta <__temp2+1
	jsr __bm_up
	pla
	rts

; BM_WRITE: makes the entry when there is none, grows it (zeroes; the entries
; after it move up) when the bytes go past its end, puts them and a new
; checksum; 0, or 1 with nothing changed when the memory has no room
__bm_own_write:
	clc				; the size the entry needs: offset + length + 16
	lda <_dx
	adc <_cx
	sta __bm_need
	lda <_dx+1
	adc <_cx+1
	sta __bm_need+1
	bcs .full
	lda __bm_need
	adc #16
	sta __bm_need
	bcc .find
	inc __bm_need+1
	beq .full
.find:	jsr __bm_find
	bcc .room			; a new entry, __bm_need long
	sec				; grows by what it needs beyond its size
	lda __bm_need
	sbc <__rem
	sta __bm_need
	lda __bm_need+1
	sbc <__rem+1
	sta __bm_need+1
	bcs .room
	stz __bm_need
	stz __bm_need+1
.room:	clc				; first free + growth + 2 <= end
	lda __bm_free
	adc __bm_need
	sta <__save
	lda __bm_free+1
	adc __bm_need+1
	sta <__save+1
	bcs .full
	lda <__save
	adc #2
	sta <__save
	bcc .end
	inc <__save+1
	beq .full
.end:	lda __bm_end
	cmp <__save
	lda __bm_end+1
	sbc <__save+1
	bcs .fits
.full:	lda #1
	rts
.fits:	lda <__rem
	ora <__rem+1
	bne .grow
	lda __bm_need			; new, at the first free byte: its size,
	sta [__ptr]			; then zeroes and the end word after it
	sta <__rem
	sta <__save
	ldy #1
	lda __bm_need+1
	sta [__ptr],y
	sta <__rem+1
	sta <__save+1
	clc
	lda <__ptr
	adc #2
	sta <__temp2
	lda <__ptr+1
	adc #0
	sta <__temp2+1
	jsr __bm_clear
	jsr __bm_name_at
	ldy #11
.name:	lda [_ax],y
	sta [__temp2],y
	dey
	bpl .name
	bra .grown
.grow:	lda __bm_need
	ora __bm_need+1
	beq .put
	jsr __bm_tail			; what follows moves up by the growth,
	clc				; from its end down
	lda <__temp
	adc <__save
	sta <__temp
	lda <__temp+1
	adc <__save+1
	sta <__temp+1
	clc
	lda <__temp
	adc __bm_need
	sta <__temp2
	lda <__temp+1
	adc __bm_need+1
	sta <__temp2+1
	jsr __bm_down
	lda <__temp			; __temp is back at the entry's end:
	sta <__temp2			; the gap is zeroed
	lda <__temp+1
	sta <__temp2+1
	lda __bm_need
	sta <__save
	lda __bm_need+1
	sta <__save+1
	jsr __bm_clear
	clc
	lda <__rem
	adc __bm_need
	sta <__rem
	sta [__ptr]
	lda <__rem+1
	adc __bm_need+1
	sta <__rem+1
	ldy #1
	sta [__ptr],y
.grown:	ldx __bm_need
	lda __bm_need+1
	jsr __bm_free_by
.put:	jsr __bm_data			; the bytes, then the checksum
	lda <_bx
	sta <__temp
	lda <_bx+1
	sta <__temp+1
	lda <_cx
	sta <__save
	lda <_cx+1
	sta <__save+1
	jsr __bm_up
	cla				; a checksum of 0 first: then the sum is
	ldy #2				; the bytes' own
	sta [__ptr],y
	iny
	sta [__ptr],y
	jsr __bm_sum
	ldy #2
	sec
	cla
	sbc <__save+2
	sta [__ptr],y
	iny
	cla
	sbc <__save+3
	sta [__ptr],y
	cla
	rts

; BM_DELETE: the first entry of the name goes, the entries after it and the
; end word move down over it, and the bytes they leave are zeroed; 0, or 1
; when there is no such entry
__bm_own_delete:
	jsr __bm_find
	bcs .found
	lda #1
	rts
.found:	jsr __bm_tail
	lda <__ptr
	sta <__temp2
	lda <__ptr+1
	sta <__temp2+1
	jsr __bm_up			; __temp2 ends at the new end word's end
	lda <__rem
	sta <__save
	lda <__rem+1
	sta <__save+1
	jsr __bm_clear
	sec				; the first free byte moves down by the size
	cla
	sbc <__rem
	tax
	cla
	sbc <__rem+1
	jsr __bm_free_by
	cla
	rts

; BM_FILES: 0 and the name and data size of entry _al (from 1) at _bx (14
; bytes); 1 and _al = the number of entries when there are fewer (or _al is 0)
__bm_own_files:
	stz <__save
	jsr __bm_first
.entry:	jsr __bm_size_at
	beq .few
	inc <__save
	lda <__save
	cmp <_al
	beq .this
	jsr __bm_next
	bra .entry
.this:	jsr __bm_name_at
	ldy #11
.name:	lda [__temp2],y
	sta [_bx],y
	dey
	bpl .name
	ldy #12
	sec
	lda <__rem
	sbc #16
	sta [_bx],y
	iny
	lda <__rem+1
	sbc #0
	sta [_bx],y
	cla
	rts
.few:	lda <__save
	sta <_al
	lda #1
	rts
