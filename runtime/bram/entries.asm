; entries.asm - saved games: named entries in the backup memory, through the
; system card's calls in CD programs and the library's own in cartridge ones
; (cardless.asm). See memory.asm for the memory as a whole.
; not a main file
;
; A name is 12 bytes: the program's 2-byte ID, then 10 characters, padded with
; spaces; every byte counts. Results (in the primary, 0: done):
BM_OK		.equ 0
BM_NOT_FOUND	.equ 1			; no entry of that name
BM_BAD_CHECKSUM	.equ 2			; the entry is damaged; its bytes are not given out
BM_NO_ROOM	.equ 3			; the memory is full; nothing was written
BM_EXISTS	.equ 4			; bm_create: the name is taken
BM_WRITE_ERROR	.equ 5			; what was written did not read back
BM_BAD_ADDRESS	.equ 6			; bm_rawwrite, bm_rawread: not in the memory
BM_NO_CARD	.equ 7			; no longer given: cartridge programs have every call
BM_UNFORMATTED	.equ $FF		; no valid header: bm_format first
BM_CHUNK	.equ 32			; bytes read back at a time

	.if !CDROM			; the card's calls (cd/card.asm), done by cardless.asm
BM_FORMAT	.equ 24
BM_FREE		.equ 25
BM_READ		.equ 26
BM_WRITE	.equ 27
BM_DELETE	.equ 28
BM_FILES	.equ 29
	.endif

	.bss
__bm_src:	.ds 2			; verify: what should be there; bm_getptr: the entry's address
__bm_off:	.ds 2			; verify: offset in the entry's data
__bm_len:	.ds 2			; verify: bytes left; bm_getptr: the entry's number
__bm_step:	.ds 1			; verify: 0 when every chunk is compared with zeroes
__bm_dir:	.ds 14			; a name and data size from BM_FILES
__bm_buf:	.ds BM_CHUNK		; bytes read back
	.code

; ---- helpers -----------------------------------------------------------------

; __bm_card: the card's backup-memory call Y with _ax.._dx; A = its result, N
; and Z set from it. Every call but BM_FORMAT gives $FF, with nothing done,
; when the library finds the layout unsound (layout.asm): a card would trust
; it. A cartridge program has the library do the call (cardless.asm). X, Y
; and _ax.._dx are lost.
__bm_card:
	.if CDROM
	cpy #BM_FORMAT
	beq .card
	phy
	jsr __bm_sound
	ply
	bcs .unsound
.card:	jmp __card_call
.unsound:
	lda #BM_UNFORMATTED
	rts
	.else
	jmp __bm_own
	.endif

; __bm_named: _ax = _si (the name, kept there across card calls); A, X, Y kept
__bm_named:
	pha
	lda <_si
	sta <_ax
	lda <_si+1
	sta <_ax+1
	pla
	rts

; __bm_name_bx: _si = _bx (the name, as the fastcall forms get it); A, X, Y kept
__bm_name_bx:
	pha
	lda <_bx
	sta <_si
	lda <_bx+1
	sta <_si+1
	pla
	rts

; __bm_primary: the primary = the byte result A
__bm_primary:
	tax
	cla
	rts

; __bm_look: BM_READ of no bytes of the entry named at _si: A = 0 (there),
; 1 (missing), 2 (damaged) or $FF, with N and Z
__bm_look:
	jsr __bm_named
	stz <_cx
	stz <_cx+1
	stz <_dx
	stz <_dx+1
	lda #low(__bm_buf)
	sta <_bx
	lda #high(__bm_buf)
	sta <_bx+1
	ldy #BM_READ
	jmp __bm_card

; __bm_verify: reads back __bm_len bytes from __bm_off of the entry named at
; _si and compares them with those at __bm_src (with __bm_step 0: each chunk
; with the same bytes); the primary = BM_OK or BM_WRITE_ERROR.
__bm_verify:
	bra .chunk
.ok:	clx
	cla
	rts
.bad:	ldx #BM_WRITE_ERROR
	cla
	rts
.chunk:	lda __bm_len
	ora __bm_len+1
	beq .ok
	ldx #BM_CHUNK			; X = this chunk's length
	lda __bm_len+1
	bne .full
	cpx __bm_len
	bcc .full
	ldx __bm_len
.full:	stx <_cx
	stz <_cx+1
	lda __bm_off
	sta <_dx
	lda __bm_off+1
	sta <_dx+1
	jsr __bm_named
	lda #low(__bm_buf)
	sta <_bx
	lda #high(__bm_buf)
	sta <_bx+1
	phx
	ldy #BM_READ
	jsr __bm_card
	plx
	cmp #0
	bne .bad			; missing, damaged, unformatted: not what was written
	cpx <_cx			; every byte came
	bne .bad
	lda <_cx+1
	bne .bad
	lda __bm_src
	sta <__ptr
	lda __bm_src+1
	sta <__ptr+1
	cly
.cmp:	lda [__ptr],y
	cmp __bm_buf,y
	bne .bad
	iny
	dex
	bne .cmp
	lda __bm_step			; on to the next chunk
	beq .same
	tya
	clc
	adc __bm_src
	sta __bm_src
	bcc .same
	inc __bm_src+1
.same:	tya
	clc
	adc __bm_off
	sta __bm_off
	bcc .len
	inc __bm_off+1
.len:	sty <__temp
	sec
	lda __bm_len
	sbc <__temp
	sta __bm_len
	bcs .again
	dec __bm_len+1
.again:	jmp .chunk

; ---- entries -----------------------------------------------------------------

_bm_create.2:				; (name, size): a new entry of size zero bytes; BM_OK,
					; BM_EXISTS, BM_NO_ROOM, BM_WRITE_ERROR or BM_UNFORMATTED
	stx __bm_len
	sta __bm_len+1
	jsr __bm_name_bx
	jsr __bm_look
	beq .taken
	cmp #BM_NOT_FOUND
	bne .out			; unformatted, or no card
	jsr __bm_named			; writing no bytes at offset size: the
	lda __bm_len			; entry, size zeroes long
	sta <_dx
	lda __bm_len+1
	sta <_dx+1
	stz <_cx
	stz <_cx+1
	ldy #BM_WRITE
	jsr __bm_card
	bne __bm_refused
	lda #low(__bm_zeroes)
	sta __bm_src
	lda #high(__bm_zeroes)
	sta __bm_src+1
	stz __bm_off
	stz __bm_off+1
	stz __bm_step
	jmp __bm_verify
.taken:	lda #BM_EXISTS
.out:	jmp __bm_primary

; A from the card's BM_WRITE that is not 0: 1 is no room
__bm_refused:
	cmp #1
	bne .out
	lda #BM_NO_ROOM
.out:	jmp __bm_primary

_bm_write.4:				; (data, name, offset, length): writes length bytes
					; from data at offset in the entry's data, making the
					; entry or growing it (with zeroes) as needed, then
					; reads them back; BM_OK, BM_NO_ROOM (nothing written),
					; BM_WRITE_ERROR, BM_UNFORMATTED, or BM_BAD_CHECKSUM
					; for a damaged entry (left alone: a new checksum
					; would vouch for its damaged bytes)
	stx __bm_len
	sta __bm_len+1
	jsr __bm_name_bx
	jsr __bm_look
	cmp #BM_BAD_CHECKSUM
	bne .write
	jmp __bm_primary
.write:	lda __bm_len
	sta <_cx
	lda __bm_len+1
	sta <_cx+1
	jsr __bm_named
	lda <_di
	sta <_bx
	sta __bm_src
	lda <_di+1
	sta <_bx+1
	sta __bm_src+1
	lda <_bp
	sta <_dx
	sta __bm_off
	lda <_bp+1
	sta <_dx+1
	sta __bm_off+1
	ldy #BM_WRITE
	jsr __bm_card
	bne __bm_refused
	lda #1
	sta __bm_step
	jmp __bm_verify

_bm_read.4:				; (buffer, name, offset, length): copies up to length
					; bytes from offset in the entry's data (fewer where the
					; entry ends: see bm_size); BM_OK, BM_NOT_FOUND,
					; BM_BAD_CHECKSUM (the buffer is zeroed then) or
					; BM_UNFORMATTED
	stx <_cx
	sta <_cx+1
	jsr __bm_name_bx
	jsr __bm_named
	lda <_di
	sta <_bx
	lda <_di+1
	sta <_bx+1
	lda <_bp
	sta <_dx
	lda <_bp+1
	sta <_dx+1
	ldy #BM_READ
	jsr __bm_card
	cmp #BM_BAD_CHECKSUM
	beq .damaged
	jmp __bm_primary
.damaged:
	lda <_di			; a damaged entry is not handed on: the
	sta <__ptr			; _cx bytes copied are zeroed
	lda <_di+1
	sta <__ptr+1
.zero:	lda <_cx
	ora <_cx+1
	beq .done
	cla
	sta [__ptr]
	inc <__ptr
	bne .count
	inc <__ptr+1
.count:	lda <_cx
	bne .low
	dec <_cx+1
.low:	dec <_cx
	bra .zero
.done:	lda #BM_BAD_CHECKSUM
	jmp __bm_primary

_bm_delete:				; (name): removes the entry (the first of that name);
					; BM_OK, BM_NOT_FOUND, BM_WRITE_ERROR or BM_UNFORMATTED
	stx <_si
	sta <_si+1
	jsr __bm_count_entries
	bne .out
	stx __bm_len			; entries before
	jsr __bm_named
	ldy #BM_DELETE
	jsr __bm_card
	bne .out
	jsr __bm_count_entries		; one fewer? (another of the name may stay)
	bne .error
	inx
	cpx __bm_len
	beq .out
.error:	lda #BM_WRITE_ERROR
.out:	jmp __bm_primary

; __bm_count_entries: A = 0 and X = the number of entries, or A = the card's
; fault; N and Z from A
__bm_count_entries:
	cla
	jsr __bm_entry
	ldx <_al
	cmp #1				; "fewer than 0": the count is in _al
	bne .out
	cla
.out:	cmp #0
	rts

; __bm_entry: BM_FILES of entry A (from 1) into __bm_dir: A = 0 when there
; is one, with N and Z
__bm_entry:
	sta <_al
	lda #low(__bm_dir)
	sta <_bx
	lda #high(__bm_dir)
	sta <_bx+1
	ldy #BM_FILES
	jmp __bm_card

_bm_size:				; (name): the entry's data size, or -1 when there is
					; no such entry (or no formatted memory)
	stx <_si
	sta <_si+1
	lda #1
	sta __bm_len
.next:	lda __bm_len
	jsr __bm_entry
	bne .none
	ldy #11
.cmp:	lda [_si],y
	cmp __bm_dir,y
	bne .other
	dey
	bpl .cmp
	ldx __bm_dir+12
	lda __bm_dir+13
	rts
.other:	inc __bm_len
	bne .next
.none:	ldx #$FF
	txa
	rts

_bm_getptr.2:				; (ptr, name): walks the entries. With ptr 0, the
					; first; else the one after the entry at ptr (what the
					; last call returned). Copies its name (12 bytes) to
					; name and returns its address in the memory, or 0
					; when there is none:
					;   p = 0; while (p = bm_getptr(p, name)) ...
	stx <_si
	sta <_si+1
	lda #1
	sta __bm_len
	lda #low($8010)
	sta __bm_src
	lda #high($8010)
	sta __bm_src+1
.next:	lda __bm_len
	jsr __bm_entry
	bne .none
	lda <_bp
	ora <_bp+1
	beq .this
	lda <_bp			; the entry asked about: the next one is it
	cmp __bm_src
	bne .skip
	lda <_bp+1
	cmp __bm_src+1
	bne .skip
	stz <_bp
	stz <_bp+1
.skip:	clc				; address += data size + 16
	lda __bm_dir+12
	adc #16
	tax
	lda __bm_dir+13
	adc #0
	tay
	txa
	clc
	adc __bm_src
	sta __bm_src
	tya
	adc __bm_src+1
	sta __bm_src+1
	inc __bm_len
	bne .next
.none:	clx
	cla
	rts
.this:	ldy #11
.copy:	lda __bm_dir,y
	sta [_si],y
	dey
	bpl .copy
	ldx __bm_src
	lda __bm_src+1
	rts
