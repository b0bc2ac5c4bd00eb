; overlay.asm - running another part of the CD track: an overlay, or the main
; program again.
; not a main file
;
; Every part of a track is a whole program (keldra -cd -over). cd_overlay
; loads one over the running program and starts its main(); the program that
; called is gone, and comes back only by being started the same way. What
; passes between them: the C globals, which keep their values (every part must
; declare the same globals in the same order, e.g. from one header included
; first; cd_overlay refuses a part whose globals take a different size), and
; cd_caller(), which tells a part which part started it. The new part starts
; with a fresh screen, sound and library state.

CD_GLOBALS	.equ 3			; cd_overlay: the part's globals differ from ours
OVL_STUB	.equ 32

	.bss
__ovl_head:	.ds 8			; the first bytes of the part to start
__ovl_self:	.ds 8			; the card's registers that read us back
__ovl_stub:	.ds OVL_STUB		; __ovl_code, run from RAM
	.code

; cd_overlay(part): loads part `part` of the track (its index in trackweld's
; table: 1 is the main program) and starts it; it does not come back then.
; Returns only when it cannot: CD_NOPART when there is no such part or it is not
; a program of ours or too big for the CD memory, CD_GLOBALS when its globals
; differ from ours, CD_FAILED when the disc could not be read (the program is
; read back in and goes on; when even that fails the console stops).
_cd_overlay:				; (part)
	stx <_di
	sta <_di+1
	stx <__save			; (part numbers fit a byte, or __cd_locate says no)
	lda #low(8)
	sta <__temp
	stz <__temp+1
	stz <_si
	stz <_si+1
	jsr __cd_locate			; the part's first bytes
	bcs .none
	jsr __cd_sector_regs
	lda #low(__ovl_head)
	sta <_bl
	lda #high(__ovl_head)
	sta <_bh
	lda #8
	sta <_al
	stz <_ah
	stz <_dh
	ldy #CD_READ
	jsr __card_call
	bne .fail
	lda __ovl_head+4		; its overlay entry
	cmp #$A9
	bne .none
	lda __ovl_head+2		; its globals end where ours do
	cmp #low(_bss_end)
	bne .globals
	lda __ovl_head+3
	cmp #high(_bss_end)
	bne .globals
	ldy #1				; how to read ourselves back
	lda $E000+(__overlay_index&$1FFF)
	beq .main			; (a main program that is not an overlay: part 1)
	tay
.main:	jsr __ovl_regs
	bcs .none
	tii __card_regs, __ovl_self, 8
	ldy <__save
	jsr __ovl_regs
	bcs .none
	lda $E000+(__overlay_index&$1FFF)
	sta __ovl_from
	tii __ovl_code, __ovl_stub, __ovl_code_end-__ovl_code
	sei
	lda #$A0			; the card's vertical blank: nothing of its own
	sta __card_irq_m
	jsr __ovl_stub
	cli
	lda <__vdc_reg
	sta video_reg
.fail:	jmp __cd_unread
.none:	jmp __cd_nopart
.globals:
	ldx #CD_GLOBALS
	cla
	rts

; The card's registers, at __card_regs, that read all of part Y into the
; program's banks. C set when the part is empty or too big.
__ovl_regs:
	sty <_di
	stz <_di+1
	stz <_si
	stz <_si+1
	lda #low(8)
	sta <__temp
	stz <__temp+1
	jsr __cd_locate			; (its first sector)
	bcs .out
	lda <_di
	asl a
	asl a
	tay
	tma #3
	pha
	lda #DATA_BANK+_bank_base
	tam #3
	sec
	lda __part_table+3,y		; sectors: 1 to what the CD memory holds
	bne .big
	lda __part_table+2,y
	cmp #4*(__cd_banks)+1
.big:	pla
	tam #3
	bcs .out
	lda __part_table+2,y
	sta __card_regs			; _al
	lda #_bank_base
	sta __card_regs+2		; _bl
	jsr __cd_sector_regs
	lda <_cl
	sta __card_regs+4
	lda <_ch
	sta __card_regs+5
	lda <_dl
	sta __card_regs+6
	lda #3				; through page 3
	sta __card_regs+7
	clc
.out:	rts

__cd_banks	.equ (CDROM=1)*8+(CDROM=2)*32

; Copied to __ovl_stub and run there, in RAM, with interrupts off: the reads
; overwrite all of the program, this code's bank included.
__ovl_code:
	cla				; the card
	tam #7
	jsr $E000+3*CD_READ
	bne .back
	lda #_bank_base			; the new part's first bank at page 2
	tam #2
	jmp $4004			; its entry for a start from another part
.back:	tii __ovl_self, __card_regs, 8	; read ourselves back and return
	jsr $E000+3*CD_READ
	bne .back
	lda #_bank_base
	tam #7
	rts
__ovl_code_end:
	.if __ovl_code_end-__ovl_code > OVL_STUB
	.fail
	.endif

; cd_caller(): the part whose cd_overlay started this one; 0 when the system
; card started it.
_cd_caller:				; ()
	ldx __ovl_from
	cla
	rts
