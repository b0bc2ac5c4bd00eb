; reader.asm - a CD program that tries the card's sector read, to each kind of
; destination, and the RAM of the Super CD banks. Whole screen green: all went well; red: step `step`
; failed (its low two bits in blue, the next three in green).
; Banks 1 to 3 carry marks at their start, around their first sector's end and
; at their end: $A0+n $50+n, $B0+n $60+n, $C0+n $70+n for bank n.

_al	.equ $20F8
_ah	.equ $20F9
_bl	.equ $20FA
_bh	.equ $20FB
_cl	.equ $20FC
_ch	.equ $20FD
_dl	.equ $20FE
_dh	.equ $20FF
step	.equ $2000
CD_READ	.equ $E009

mark	.macro
	.org \2
	.db $A0+\1, $50+\1
	.org \2+$7FF
	.db $B0+\1, $60+\1
	.org \2+$1FFE
	.db $C0+\1, $70+\1
	.endm

read	.macro			; sector (below 256), count (_al), _dh, _bx
	stz <_cl
	stz <_ch
	lda #\1
	sta <_dl
	lda #\2
	sta <_al
	lda #\3
	sta <_dh
	lda #low(\4)
	sta <_bl
	lda #high(\4)
	sta <_bh
	jsr CD_READ
	.endm

	.bank 0
	.org $4000
	.db 0
	.org $4028
	stz step
	; step 0: bank 2 (sectors 10 to 13) into bank $82 through page 4
	lda #$86
	tam #4
	read 10, 4, 4, $82
	jsr good
	inc step		; 1: the page gets its bank back
	tma #4
	cmp #$86
	jsr same
	inc step		; 2
	lda #$82
	tam #4
	ldx #2
	jsr check_page4
	; step 3: banks 2 and 3 through page 5, from bank $84
	inc step
	read 10, 8, 5, $84
	jsr good
	inc step		; 4: the boot's bank is back in the page
	tma #5
	cmp #$83
	jsr same
	inc step		; 5: the second bank got the last four sectors
	lda #$85
	tam #5
	ldx #3
	jsr check_page5
	inc step		; 6: the first bank got the first four sectors
	lda #$84
	tam #5
	ldx #2
	jsr check_page5
	inc step		; 7: the other pages are as the boot left them
	tma #2
	cmp #$80
	jsr same
	tma #3
	cmp #$81
	jsr same
	tma #6
	cmp #$80
	jsr same
	; step 8: one sector, the first of bank 3, to an address
	inc step
	lda #$EE
	sta $3800
	read 14, 1, 1, $3000
	jsr good
	inc step		; 9
	lda $3000
	cmp #$A3
	jsr same
	lda $3001
	cmp #$53
	jsr same
	lda $37FF
	cmp #$B3
	jsr same
	lda $3800		; nothing past the sector
	cmp #$EE
	jsr same
	inc step		; 10: bank 1, loaded by the boot
	ldx #1
	jsr check_page3
	inc step		; 11: pages 7 and on, but for video memory, are refused
	read 14, 1, 7, $3000
	cmp #$22
	jsr same
	read 14, 1, $80, $3000
	cmp #$22
	jsr same
	inc step		; 12: RAM in banks $68 and $7F, apart from each other
	lda #$68
	tam #4
	lda #$7F
	tam #5
	lda #$5A
	sta $8000
	lda #$C3
	sta $A000
	lda $8000
	cmp #$5A
	jsr same
	lda $4000
	cmp #0
	jsr same
	inc step		; 13: a sector far past the end of the disc
	lda #1
	sta <_cl
	stz <_ch
	stz <_dl
	sta <_al
	lda #1
	sta <_dh
	stz <_bl
	lda #$30
	sta <_bh
	jsr CD_READ
	jsr refused
	inc step		; 14: a sector number beyond what a read command holds
	lda #$20
	sta <_cl
	jsr CD_READ
	jsr refused
	inc step		; 15: $802 bytes over two sectors to an address, no more
	lda #$EE
	sta $3800
	sta $3801
	sta $3802
	lda #$08
	sta <_ah
	read 14, 2, 0, $3000
	jsr good
	inc step		; 16
	lda $3000
	cmp #$A3
	jsr same
	lda $37FF
	cmp #$B3
	jsr same
	lda $3800
	cmp #$63
	jsr same
	lda $3801		; (the assembler fills a bank with $FF)
	cmp #$FF
	jsr same
	lda $3802
	cmp #$EE
	jsr same
	inc step		; 17: no bytes at all is refused
	stz <_ah
	read 14, 0, 0, $3000
	cmp #$22
	jsr same
	inc step		; 18: a sector to video memory at $1000
	read 14, 1, $FF, $1000
	jsr good
	inc step		; 19
	lda #$00
	ldx #$10
	jsr vram_at
	cmp #$53
	jsr same
	cpx #$A3
	jsr same
	lda #$FF
	ldx #$13
	jsr vram_at
	cmp #$B3
	jsr same
	cpx #$FF
	jsr same
	inc step		; 20: four bytes to video memory at $2000, no more
	st0 #0
	st1 #$02
	st2 #$20
	st0 #2
	st1 #$EE
	st2 #$EE
	stz <_ah
	read 14, 4, $FE, $2000
	jsr good
	inc step		; 21
	lda #$00
	ldx #$20
	jsr vram_at
	cmp #$53
	jsr same
	lda #$02
	ldx #$20
	jsr vram_at
	cmp #$EE
	jsr same
	ldx #low($01C0)
	ldy #high($01C0)
	jmp paint

vram_at:			; the video word at X:A (X high): X low byte, A high
	st0 #1
	sta $0002
	stx $0003
	st0 #2
	ldx $0002
	lda $0003
	rts

good:	beq .ok			; Z set and A = 0
	bra fail
.ok:	cmp #0
	bne fail
	rts
same:	bne fail
	rts
refused:	beq fail
	rts
fail:	lda step		; red; the step's low two bits in blue, the rest in green
	and #3
	ora #$38
	sta <_al
	lda step
	asl a
	asl a
	asl a
	asl a
	and #$C0
	ora <_al
	tax
	lda step
	lsr a
	lsr a
	lsr a
	lsr a
	tay
	jmp paint

check_page3:			; the marks of bank X at $6000
	txa
	ora #$A0
	cmp $6000
	jsr same
	txa
	ora #$70
	cmp $7FFF
	jsr same
	rts
check_page4:			; the marks of bank X at $8000
	txa
	ora #$A0
	cmp $8000
	jsr same
	txa
	ora #$B0
	cmp $87FF
	jsr same
	txa
	ora #$60
	cmp $8800
	jsr same
	txa
	ora #$70
	cmp $9FFF
	jsr same
	rts
check_page5:			; the marks of bank X at $A000
	txa
	ora #$A0
	cmp $A000
	jsr same
	txa
	ora #$50
	cmp $A001
	jsr same
	txa
	ora #$B0
	cmp $A7FF
	jsr same
	txa
	ora #$70
	cmp $BFFF
	jsr same
	rts

paint:				; colour Y:X on the whole screen, then stop
	st0 #5
	st1 #0
	st2 #0
	st0 #9
	st1 #0
	st2 #0
	st0 #10
	st1 #2
	st2 #2
	st0 #11
	st1 #$1F
	st2 #4
	st0 #12
	st1 #2
	st2 #$0F
	st0 #13
	st1 #$DF
	st2 #0
	st0 #14
	st1 #$0C
	st2 #0
	stz $0400
	stz $0402		; colour 0, then colour $100 around the picture
	stz $0403
	stx $0404
	sty $0405
	stz $0402
	lda #1
	sta $0403
	stx $0404
	sty $0405
.halt:	bra .halt

	.bank 1
	.org $6000
	mark 1, $6000
	.bank 2
	.org $8000
	mark 2, $8000
	.bank 3
	.org $A000
	mark 3, $A000
