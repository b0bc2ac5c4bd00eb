; data.asm - reading parts of the CD track: data into far memory and into
; video memory. A part is named by its index in the table trackweld writes into
; every overlay (1: the main program, 2: the next file welded, ...), and the
; sectors within it are counted from its start, 2048 bytes each.
; not a main file
;
; Every routine returns 0 when it is done, CD_NOPART (1) when the part does not
; exist or is shorter than asked for (nothing is read then), CD_FAILED (2) when
; the disc could not be read.

CD_NOPART	.equ 1
CD_FAILED	.equ 2

	.bss
__cd_sector:	.ds 3			; the next sector: high, middle, low byte
__cd_bank:	.ds 1			; the next bank to fill
__cd_left:	.ds 2			; bytes still to read
	.code

; __cd_locate: the sector _si of part _di, for __temp bytes (not 0). Returns C
; clear and the sector in __cd_sector, or C set when the part has no such
; sectors. Clobbers A, Y, __temp2.
__cd_locate:
	lda <_di+1
	bne .no
	lda <_di
	cmp #50				; the table's size
	bcs .no
	asl a
	asl a
	tay
	tma #3
	pha
	lda #DATA_BANK+_bank_base
	tam #3
	lda __part_table,y		; first sector + _si
	clc
	adc <_si
	sta __cd_sector+2
	lda __part_table+1,y
	adc <_si+1
	sta __cd_sector+1
	cla
	adc #0
	sta __cd_sector
	lda <__temp			; sectors = (bytes + 2047) / 2048, 1 to 32
	cmp #1
	lda <__temp+1
	adc #7
	ror a
	lsr a
	lsr a
	clc				; _si + sectors must not pass the part's count
	adc <_si
	sta <__temp2
	cla
	adc <_si+1
	sta <__temp2+1
	bcs .big
	lda __part_table+2,y
	cmp <__temp2
	lda __part_table+3,y
	sbc <__temp2+1
	pla
	tam #3
	bcc .no				; the count is below the end
	clc
	rts
.big:	pla
	tam #3
.no:	sec
	rts

; Puts __cd_sector in the card's sector registers.
__cd_sector_regs:
	lda __cd_sector
	sta <_cl
	lda __cd_sector+1
	sta <_ch
	lda __cd_sector+2
	sta <_dl
	rts

; The value of a CD routine: 0, CD_NOPART or CD_FAILED in X, A = 0.
__cd_done:
	clx
	cla
	rts
__cd_nopart:
	ldx #CD_NOPART
	cla
	rts
__cd_unread:
	ldx #CD_FAILED
	cla
	rts

; cd_loadvram(part, sector, vram, bytes): reads `bytes` bytes from sector
; `sector` of part `part` on into video memory at the word address `vram`.
; Takes _di, _si, _bx and the count in the primary; returns 0, CD_NOPART or
; CD_FAILED. Clobbers the fastcall registers and __temp, __temp2.
_cd_loadvram.4:
	stx <__temp
	sta <__temp+1
	ora <__temp
	beq __cd_done
	jsr __cd_locate
	bcs __cd_nopart
	jsr __cd_sector_regs
	lda <__temp
	sta <_al
	lda <__temp+1
	sta <_ah
	lda #$FE			; bytes into video memory at _bx
	sta <_dh
	ldy #CD_READ
	jsr __card_call
	bne __cd_unread
	clx
	rts

; cd_loaddata(part, sector, far destination, bytes): reads `bytes` bytes from
; sector `sector` of part `part` on into far memory (bank _bl, address _bp; the
; bytes run on through the following banks). Takes _di, _si, _bl, _bp and the
; count in the primary; returns 0, CD_NOPART or CD_FAILED. Clobbers the
; fastcall registers and __temp, __temp2; pages 3 and 4 stay as they were.
_cd_loaddata.4:
	stx <__temp
	sta <__temp+1
	ora <__temp
	beq __cd_done
	jsr __cd_locate
	bcs __cd_nopart
	lda <__temp
	sta __cd_left
	lda <__temp+1
	sta __cd_left+1
	lda <_bl
	sta __cd_bank
	lda <_bp
	sta <__temp2
	lda <_bp+1			; the address in the window at $6000
	and #$1F
	ora #$60
	sta <__temp2+1
	tma #3
	pha
	tma #4
	pha
.chunk:	jsr __cd_sector_regs		; at most 8 KB from a bank's worth of sectors:
	lda __cd_bank			; the bank at page 3, the next at page 4
	tam #3
	inc a
	tam #4
	lda <__temp2
	sta <_bl
	lda <__temp2+1
	sta <_bh
	stz <_dh			; bytes to the address _bx
	lda __cd_left+1
	cmp #$20
	bcc .last
	stz <_al
	lda #$20
	sta <_ah
	bra .read
.last:	sta <_ah
	lda __cd_left
	sta <_al
.read:	sec				; what is left after this one
	lda __cd_left
	sbc <_al
	sta __cd_left
	lda __cd_left+1
	sbc <_ah
	sta __cd_left+1
	ldy #CD_READ
	jsr __card_call
	bne .fail
	inc __cd_bank
	lda __cd_sector+2		; four sectors on
	clc
	adc #4
	sta __cd_sector+2
	bcc .more
	inc __cd_sector+1
	bne .more
	inc __cd_sector
.more:	lda __cd_left
	ora __cd_left+1
	bne .chunk
	clx
	bra .out
.fail:	ldx #CD_FAILED
.out:	pla
	tam #4
	pla
	tam #3
	cla
	rts
