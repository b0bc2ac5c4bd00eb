; print.asm - characters, digits, numbers and strings on the text screen, cls.
; not a main file

; ---- text: the BAT is 64 x 32 at VRAM 0 --------------------------------------------------

__vaddr_y:				; MAWR = row A * 64 + column Y; select the write register
	stz <__temp+1
	sta <__temp
	ldx #6
.1:	asl <__temp
	rol <__temp+1
	dex
	bne .1
	tya
	clc
	adc <__temp
	tax
	lda <__temp+1
	adc #0
	jmp __vram_write_at

__put_c:				; write character A at the VRAM write address
	clc
	adc _font_base
	sta video_data
	lda _font_base+1
	adc #0
	sta video_data+1
	rts

__put_text:				; characters of the string at X/A up to its zero
	stx <__ptr
	sta <__ptr+1
.loop:	lda [__ptr]
	beq .done
	jsr __put_c
	inc <__ptr
	bne .loop
	inc <__ptr+1
	bra .loop
.done:	rts

__at_fc0:				; MAWR = text position (column __fc, row in X)
	txa
	ldy <__fc
	bra __vaddr_y

_put_char.2:				; (char, BAT address)
	ldy #1
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc
	bra __put_c

_put_char.3:				; (char, column, row)
	ldy #2
	jsr __fc_take
	jsr __at_fc0
	lda <__fc+1
	bra __put_c

__digit:				; A = character for the digit A & 15
	and #15
	cmp #10
	bcc .1
	adc #6				; carry set: +7
.1:	adc #'0'
	rts

_put_digit.2:
	ldy #1
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc
	jsr __digit
	bra __put_c

_put_digit.3:
	ldy #2
	jsr __fc_take
	jsr __at_fc0
	lda <__fc+1
	jsr __digit
	bra __put_c

_put_raw.2:				; (BAT value, BAT address)
	ldy #2
	jsr __fc_take
	jsr __vram_write_at
	ldx <__fc
	lda <__fc+1
	bra __write_xa

_put_raw.3:				; (BAT value, column, row)
	ldy #3
	jsr __fc_take
	jsr __at_fc0
	ldx <__fc+1
	lda <__fc+2
__write_xa:
	stx video_data
	sta video_data+1
	rts

_put_string.2:				; (string, BAT address)
	ldy #2
	jsr __fc_take
	jsr __vram_write_at
	ldx <__fc
	lda <__fc+1
	jmp __put_text

_put_string.3:				; (string, column, row)
	ldy #3
	jsr __fc_take
	jsr __at_fc0
	ldx <__fc+1
	lda <__fc+2
	jmp __put_text

; put_number and put_hex: (value, width, position); the number is right-aligned
; in width characters, blanks in front for put_number, zeros for put_hex.
_put_number.3:
	ldy #3
	jsr __fc_take
	jsr __vram_write_at
	lda <__fc+2			; value to __fc+1 (low), __fc+2 (high); width to __fc
	bra __put_dec
_put_number.4:
	ldy #4
	jsr __fc_take
	jsr __at_fc0
	jsr __fc_shift			; width, low, high to __fc .. __fc+2
__put_dec:				; 16-bit signed value in __fc+1/2, width __fc
	lda <__fc+1
	sta <__temp
	lda <__fc+2
	sta <__temp+1
	stz <__save+3			; sign
	bpl .pos
	ldx #__temp-__ptr
	jsr __neg_zp
	inc <__save+3
.pos:	ldx #6				; digits go to __numbuf+5 down to __numbuf
	stz __numbuf+6
	lda #10
	sta <__temp2
	stz <__temp2+1
.digit:	phx
	jsr __udiv_go
	plx
	lda <__rem
	clc
	adc #'0'
	dex
	sta __numbuf,x
	lda <__temp
	ora <__temp+1
	bne .digit
	lda <__save+3
	beq .pad
	lda #'-'
	dex
	sta __numbuf,x
.pad:	lda #' '
	bra __put_field

_put_hex.3:
	ldy #3
	jsr __fc_take
	jsr __vram_write_at
	bra __put_hx
_put_hex.4:
	ldy #4
	jsr __fc_take
	jsr __at_fc0
	jsr __fc_shift
__put_hx:
	ldx #6
	stz __numbuf+6
.digit:	lda <__fc+1
	jsr __digit
	dex
	sta __numbuf,x
	ldy #4
.sh:	lsr <__fc+2
	ror <__fc+1
	dey
	bne .sh
	lda <__fc+1
	ora <__fc+2
	bne .digit
	lda #'0'
; A = pad character; the text starts at __numbuf+X; width __fc (at most 6)
__put_field:
	sta <__save+3
	txa
	eor #$FF
	sec
	adc #6				; length = 6 - X
	sta <__save+2
.pad:	lda <__save+2
	cmp <__fc
	bcs .text
	lda <__save+3
	jsr __put_c
	inc <__save+2
	bra .pad
.text:	lda __numbuf,x
	beq .done
	jsr __put_c
	inx
	bra .text
.done:	rts

__fc_shift:				; __fc+1.. down to __fc.. (drop the column)
	lda <__fc+1
	sta <__fc
	lda <__fc+2
	sta <__fc+1
	lda <__fc+3
	sta <__fc+2
	rts


_vram_addr.2:				; (column, row): BAT address
	stz <__temp+1
	stx <__temp
	ldy #6
.1:	asl <__temp
	rol <__temp+1
	dey
	bne .1
	lda <_al
	clc
	adc <__temp
	tax
	lda <__temp+1
	adc #0
	rts

_cls:					; fill the BAT with blanks
	lda #' '
	jsr __char_value
_cls.1:					; fill the BAT with the BAT value in dx
	cla
	clx
	jsr __vram_write_at
	ldy #8				; 8 x 256 words
	clx
.loop:	lda <_dl
	sta video_data
	lda <_dh
	sta video_data+1
	dex
	bne .loop
	dey
	bne .loop
	rts

__char_value:				; dx = BAT value of character A
	clc
	adc _font_base
	sta <_dl
	lda _font_base+1
	adc #0
	sta <_dh
	rts
