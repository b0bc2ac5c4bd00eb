; card.asm - the bridge to the CD system card: once a CD program runs, the
; library reaches the card's routines only through __card_call.
; not a main file
;
; The card keeps its own state in RAM that the program must leave alone: zero
; page $20DC-$20FF and $2200-$267F (the start-up code neither clears nor uses
; them in a CD program).

__card_regs	.equ $20F8		; the card's _al _ah _bl _bh _cl _ch _dl _dh
__card_cr	.equ $20F3		; its copy of the VDC control register (word)
__card_irq_m	.equ $20F5		; its interrupt switches
__card_reg_box	.equ $20F7		; the VDC register its handler selects again on exit
__card_vsync	.equ $2208		; its vertical-blank hook

	.bss
__card_at:	.ds 2			; the entry being called; then its A
	.code

; The card's calls, as Y for __card_call (entry $E000 + 3 * Y), with the
; card's registers they read and write. Sectors are counted from the start of
; the data track: _cl high, _ch middle, _dl low byte.
CD_READ		.equ 3	; sector _cl:_ch:_dl; _dh = 0: _ax bytes to _bx; 1: _al sectors to
			; _bx; 2-6: _al sectors into banks from _bl through page _dh;
			; $FE: _ax bytes, $FF: _al sectors to video memory at _bx. A = status
CD_PLAY		.equ 6	; start _al/_ah/_bl, its kind in _bh bits 7-6 (00 LBA, 40 M/S/F,
			; 80 track in _al, C0 here); end _cl/_ch/_dl, its kind in _dh bits
			; 7-6 (C0 end of disc); _dh bits 2-0: 0 stop, 1 repeat, 3 once
CD_PAUSE	.equ 8	; no input; pauses the audio. A = status
CD_SUBQ		.equ 10	; _bx -> 10 bytes: playing/paused/stopped, track, positions (BCD)
CD_DINFO	.equ 11	; _bx -> 4 bytes; _al = 0: first, last track; 1: lead-out M/S/F;
			; 2: start M/S/F of track _ah and its kind (bit 2: data). All BCD
BM_FORMAT	.equ 24	; _ax -> the key "!BM FORMAT!". A = 0 done, 1 wrong key
BM_FREE		.equ 25	; _cx = bytes free for one new entry's data
BM_READ		.equ 26	; _ax -> name (12 bytes), _bx buffer, _cx length, _dx offset.
			; A = 0 (_cx bytes read), 1 no such entry, 2 bad checksum
BM_WRITE	.equ 27	; _ax -> name, _bx data, _cx length, _dx offset. A = 0, 1 no room
BM_DELETE	.equ 28	; _ax -> name. A = 0, 1 no such entry
BM_FILES	.equ 29	; _al = n (from 1), _bx -> 14 bytes: name, data size. A = 0, 1 none
			; (every BM_ call: A = $FF when the memory is not formatted)

; __card_call: runs the system card's call Y (one of the names above) with A
; and the card's registers as that call wants them. Put the card's registers
; in the library's _ax, _bx, _cx and _dx: they are copied to the card's own at
; $20F8-$20FF before the call and back after it. Returns the card's A, with N
; and Z set from it (0: done, for most calls). Clobbers X and Y. Pages 2 to 7,
; the interrupt sources, the interrupt flag and the VDC register select come
; back as they were; interrupts are on during the call (the card waits for
; vertical blanks), its vertical-blank handler doing only its own work and
; counting our frames. Lives outside page 7, where the card is mapped meanwhile;
; call it from anywhere but an interrupt handler.
__card_call:
	php
	sei
	pha
	tma #2
	pha
	tma #3
	pha
	tma #4
	pha
	tma #5
	pha
	tma #6
	pha
	tma #7
	pha
	lda irq_disable
	pha
	tii _ax, __card_regs, 8
	sty __card_at			; entry $E000 + 3 * Y
	tya
	asl a
	clc
	adc __card_at
	sta __card_at
	cla
	adc #$E0
	sta __card_at+1
	lda <__vdc_reg			; the card's handler selects this again
	sta __card_reg_box
	lda <__vdc_cr
	sta __card_cr
	lda <__vdc_cr+1
	sta __card_cr+1
	lda #low(__card_frame)
	sta __card_vsync
	lda #high(__card_frame)
	sta __card_vsync+1
	lda #$B0			; vertical blank: the hook and none of the card's
	sta __card_irq_m		; screen, sound or pad work; no raster work
	lda #$04			; the VDC and the CD may interrupt, the timer not
	sta irq_disable
	cla				; the card's bank 0
	tam #7
	tsx
	lda $2108,x			; A as the caller gave it
	cli
	jsr .call
	sei
	sta __card_at
	tii __card_regs, _ax, 8
	pla
	sta irq_disable
	pla
	tam #7
	pla
	tam #6
	pla
	tam #5
	pla
	tam #4
	pla
	tam #3
	pla
	tam #2
	pla
	lda <__vdc_reg
	sta video_reg
	lda __card_at
	plp
	cmp #0
	rts
.call:	jmp [__card_at]

; The card's vertical-blank hook while a call runs: the frame still counts.
__card_frame:
	inc <__frame
	bne .out
	inc <__frame_hi
.out:	rts
