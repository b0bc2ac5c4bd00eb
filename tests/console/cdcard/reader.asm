; reader.asm - a CD program that tries the card's sector read and the RAM of
; the Super CD banks. Whole screen green: all went well; red: step `step`
; failed (its low two bits in blue, the next three in green).
; Banks 1 to 3 carry marks at their start, around their first sector's end and
; at their end: $A0+n $50+n, $B0+n $60+n, $C0+n $70+n for bank n.

_al	.equ $20F8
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

read	.macro			; sector (below 256), count, page, _bx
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
	; step 0: bank 2 (sectors 10 to 13) through page 4
	read 10, 4, 4, $82
	jsr good
	inc step		; 1: the page keeps the bank of the last byte
	tma #4
	cmp #$82
	jsr same
	inc step		; 2
	ldx #2
	jsr check_page4
	; step 3: banks 2 and 3 through page 5, from bank $84
	inc step
	read 10, 8, 5, $84
	jsr good
	inc step		; 4: the second bank stays in the page
	tma #5
	cmp #$85
	jsr same
	inc step		; 5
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
	tma #4
	cmp #$82
	jsr same
	tma #6
	cmp #$80
	jsr same
	; step 8: one sector, the first of bank 3, to an address
	inc step
	lda #$EE
	sta $3800
	read 14, 1, 0, $3000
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
	inc step		; 11: pages 0, 1 and 7 are refused
	read 14, 1, 1, $3000
	beq fail
	read 14, 1, 7, $3000
	beq fail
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
	stz <_dh
	stz <_bl
	lda #$30
	sta <_bh
	jsr CD_READ
	beq fail
	inc step		; 14: a sector number beyond what a read command holds
	lda #$20
	sta <_cl
	jsr CD_READ
	beq fail
	ldx #low($01C0)
	ldy #high($01C0)
	jmp paint

good:	beq .ok			; Z set and A = 0
	bra fail
.ok:	cmp #0
	bne fail
	rts
same:	bne fail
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
