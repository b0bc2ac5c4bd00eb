; vram.asm - far data to VRAM: tiles, BATs, whole backgrounds.
; not a main file

__far_from_bl_si:			; far source from bl:si, mapped
	lda <_bl
	sta <__fbank
	lda <_si
	sta <__fptr
	lda <_si+1
	sta <__fptr+1
	jmp __far_map

_load_vram.3:				; (VRAM address, far data, word count)
_load_vram2.4:				; (VRAM address, address, bank, word count)
	ldx <_di
	lda <_di+1
	jsr __vram_write_at
	jsr __far_from_bl_si
	lda <_cx
	sta <__temp
	lda <_cx+1
	sta <__temp+1
__copy_words:				; __temp words from far data to the VDC port
	jsr __count_ok
	beq .done
.loop:	jsr __far_getc
	sta video_data
	jsr __far_getc
	sta video_data+1
	jsr __count_down
	bne .loop
.done:	rts

_load_bat.4:				; (VRAM address, far data, width, height)
	jsr __far_from_bl_si
.row:	lda <_ch
	beq .done
	ldx <_di
	lda <_di+1
	jsr __vram_write_at
	lda <_cl
	sta <__temp
	stz <__temp+1
	jsr __copy_words
	lda <_di			; next BAT row
	clc
	adc #64
	sta <_di
	bcc .1
	inc <_di+1
.1:	dec <_ch
	bra .row
.done:	rts

; BAT bl:si of cl x ch entries to VRAM 0 in rows of 64. Leaves in di the VRAM
; address of the character the first entry names and in dl the number of
; palettes the entries use (highest + 1).
__load_bg_bat:
	jsr __far_from_bl_si
	stz <_di
	stz <_di+1
	stz <_dl
	stz <__save			; VRAM address of the row
	stz <__save+1
	lda #1				; the first entry is still to come
	sta <__save+2
	lda <_cl
	beq .done
.row:	lda <_ch
	beq .done
	ldx <__save
	lda <__save+1
	jsr __vram_write_at
	lda <_cl
	sta <__save+3
.entry:	jsr __far_getc
	sta video_data
	tax
	jsr __far_getc
	sta video_data+1
	pha
	lsr a
	lsr a
	lsr a
	lsr a
	inc a
	cmp <_dl
	bcc .1
	sta <_dl
.1:	pla
	ldy <__save+2
	beq .2
	stz <__save+2
	and #$0F			; character number * 16
	stx <_di
	ldy #4
.sh:	asl <_di
	rol a
	dey
	bne .sh
	sta <_di+1
.2:	dec <__save+3
	bne .entry
	lda <__save
	clc
	adc #64
	sta <__save
	bcc .3
	inc <__save+1
.3:	dec <_ch
	bra .row
.done:	rts
