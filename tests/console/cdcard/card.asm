; card.asm - a stand-in for the console's CD system card, used only by the
; tests: the emulator runs it as its CD BIOS so that our CD track images boot.
; Assemble with `pcewright -raw card.asm`. With FAILING_READS defined (by a
; file that defines it and includes this one) every read a program asks for
; fails, while the boot itself still loads.
;
; What it does, and all that the programs may rely on:
; - At reset: I/O at page 0, RAM at page 1, this card at page 7, full speed,
;   interrupts off; resets the drive and reads sector 1 (the boot parameters).
; - Sector 1: bytes 0-2 first program sector (most significant first), 3 the
;   number of sectors, 4-5 load address, 6-7 start address (low bytes first),
;   8-12 banks for pages 2 to 6 as offsets from bank $80, 13 load mode (not
;   used). At $20 "PC Engine CD-ROM SYSTEM" and at $38 the copyright text,
;   each ended by a zero byte; without both the card shows a magenta screen
;   and stops.
; - It maps pages 2 to 6, reads the sectors to the load address and jumps to
;   the start address (interrupts off, full speed, pages 0, 1, 7 as above).
;   RAM $2000-$3FFF holds nothing defined then.
; - Calls at $E000 + 3 * n, from the call table below; any other shows a
;   yellow screen and stops. Each finds the card's RAM as it left it, or shows
;   a white screen and stops (the program wrote over it). Interrupts may be on
;   during a call: the VDC's is acknowledged, and with bit 4 of irq_m set the
;   vertical-blank hook at $2208 is called.
; - CD_READ (n = 3): _cl:_ch:_dl the first sector (high byte first); _dh 0:
;   _ax bytes to the address _bx; 1: _al sectors to _bx; 2 to 6: _al sectors
;   into page _dh, bank _bl first, the next bank after each 8 KB, the page's
;   bank put back afterwards; $FE: _ax bytes, $FF: _al sectors to video memory
;   at the word address _bx. Returns A = 0 (Z set) when all went well; $22 for
;   no sectors or bytes, or another _dh; else the drive's status.
; - CD_PLAY (6), CD_PAUSE (8), CD_DINFO (11) drive the drive's own audio and
;   table of contents commands with the registers of the real card; each
;   returns A = 0 when the drive took it, else not 0.
;   X and Y are lost by every call.
; - BM_FORMAT to BM_FILES (24 to 29): the backup memory, in bram.asm.
; - The card uses only $20DC-$20FF and $2200-$22FF of RAM and the hardware
;   stack.
; A drive that does not answer at boot gives a cyan screen.
; mednafen (-pce.cdbios) gives the RAM of banks $68-$7F with this 8 KB card as
; it is; reader.asm checks that.

CD_PHASE	.equ $1800		; read: bus lines; write: select the drive
CD_DATA		.equ $1801		; data bus
CD_CTRL		.equ $1802		; bit 7: acknowledge; low bits: interrupt mask
CD_RESET	.equ $1804		; bit 1: drive reset
CD_AUTO		.equ $1808		; read: data byte, acknowledged on the way
CD_FADER	.equ $180F		; 0: no fading

; bus lines at CD_PHASE
BSY		.equ $80
REQ		.equ $40
PHASE		.equ $38		; message, control/data, input/output
PH_DATA_IN	.equ $08
PH_COMMAND	.equ $10
PH_STATUS	.equ $18
PH_MSG_IN	.equ $38

VDC_REG		.equ $0000
VDC_DATA	.equ $0002
VCE_CTRL	.equ $0400
VCE_ADDR	.equ $0402
VCE_DATA	.equ $0404

; colours (green, red, blue; three bits each)
MAGENTA		.equ $003F
YELLOW		.equ $01F8
CYAN		.equ $01C7
WHITE		.equ $01FF

BOOT_BUF	.equ $3800		; sector 1 is read here at boot

; the program's registers
_al		.equ $20F8
_ah		.equ $20F9
_bl		.equ $20FA
_bh		.equ $20FB
_cl		.equ $20FC
_ch		.equ $20FD
_dl		.equ $20FE
_dh		.equ $20FF
_bx		.equ _bl

; the card's own
ptr		.equ $20DC		; where the next data byte goes (word)
page_hi		.equ $20DE		; high byte of the page's first address
page_end	.equ $20DF		; high byte of the address after the page
cur_bank	.equ $20E0		; bank now in the page
mapper		.equ $20E1		; 2 * page number; 0: no mapping
cmd_at		.equ $20E2		; next command byte to send
status		.equ $20E3		; status byte of the last command
discard		.equ $20E4		; not 0: data bytes are dropped
tries		.equ $20E5
counting	.equ $20E6		; not 0: only `left` more bytes are kept
left		.equ $20E7		; (word)
video		.equ $20E9		; not 0: data bytes go to video memory
odd		.equ $20EA		; the next video byte is a high byte
old_bank	.equ $20EB		; the page's bank before the read
sectors		.equ $20EC		; sectors to read
irq_m		.equ $20F5		; the program's interrupt switches
str_b		.equ $20F6		; the last VDC status
reg_box		.equ $20F7		; the VDC register selected again after an interrupt
cmd		.equ $2240		; command bytes (10)
entry		.equ $224A		; boot: the program's start address
guard		.equ $224C		; two bytes the program must not touch
vsync_hook	.equ $2208
GUARD		.equ $A55A

eight_slots	.macro
	jmp unsupported
	jmp unsupported
	jmp unsupported
	jmp unsupported
	jmp unsupported
	jmp unsupported
	jmp unsupported
	jmp unsupported
	.endm

	.bank 0
	.org $E000

; call table: one row per call, at $E000 + 3 * n
	jmp unsupported			; 0 CD_BOOT
	jmp unsupported			; 1 CD_RESET
	jmp unsupported			; 2 CD_BASE
	.ifdef FAILING_READS
	jmp failed_read			; 3 CD_READ: a disc that cannot be read, for the programs' error path
	.else
	jmp call_read			; 3 CD_READ
	.endif
	jmp unsupported			; 4 CD_SEEK
	jmp unsupported			; 5 CD_EXEC
	jmp cd_play			; 6 CD_PLAY
	jmp unsupported			; 7 CD_SEARCH
	jmp cd_pause			; 8 CD_PAUSE
	jmp unsupported			; 9 CD_STAT
	jmp unsupported			; 10 CD_SUBQ
	jmp cd_dinfo			; 11 CD_DINFO
	jmp unsupported			; 12 CD_CONTNTS
	jmp unsupported			; 13 CD_SUBRD
	jmp unsupported			; 14 CD_PCMRD
	jmp unsupported			; 15 CD_FADE
	jmp unsupported			; 16 AD_RESET
	jmp unsupported			; 17 AD_TRANS
	jmp unsupported			; 18 AD_READ
	jmp unsupported			; 19 AD_WRITE
	jmp unsupported			; 20 AD_PLAY
	jmp unsupported			; 21 AD_CPLAY
	jmp unsupported			; 22 AD_STOP
	jmp unsupported			; 23 AD_STAT
	jmp bm_format			; 24 BM_FORMAT
	jmp bm_free_call		; 25 BM_FREE
	jmp bm_read			; 26 BM_READ
	jmp bm_write			; 27 BM_WRITE
	jmp bm_delete			; 28 BM_DELETE
	jmp bm_files			; 29 BM_FILES
	jmp unsupported			; 30 EX_GETVER
	eight_slots			; 31 to 38
	eight_slots
	eight_slots
	eight_slots
	eight_slots

reset:
	sei
	csh
	cld
	ldx #$FF
	txs
	lda #$FF
	tam #0
	lda #$F8
	tam #1
	stz $0C01			; timer off
	lda #$07
	sta $1402			; no interrupt sources
	stz CD_CTRL
	stz CD_FADER			; CD audio at full volume
	stz <irq_m
	lda #low(GUARD)
	sta guard
	lda #high(GUARD)
	sta guard+1
	jsr drive_reset
	jsr wait_ready
	beq .ready
	jmp .dead
.ready:
	lda #1				; sector 1 into the boot buffer
	sta <_al
	stz <_cl
	stz <_ch
	sta <_dl
	sta <_dh			; sectors to an address
	lda #low(BOOT_BUF)
	sta <_bl
	lda #high(BOOT_BUF)
	sta <_bh
	jsr cd_read
	beq .check
	jmp .dead
.check:
	clx				; both texts, with their zero bytes
.t1:	lda BOOT_BUF+$20,x
	cmp system_text,x
	bne .refuse
	inx
	cmp #0
	bne .t1
	clx
.t2:	lda BOOT_BUF+$38,x
	cmp copyright_text,x
	bne .refuse
	inx
	cmp #0
	bne .t2

	ldy #2				; pages 2 to 6
.pages:	tya
	asl a
	sta <mapper
	lda BOOT_BUF+8-2,y
	clc
	adc #$80
	jsr map
	iny
	cpy #7
	bne .pages

	lda BOOT_BUF+6
	sta entry
	lda BOOT_BUF+7
	sta entry+1
	lda BOOT_BUF
	sta <_cl
	lda BOOT_BUF+1
	sta <_ch
	lda BOOT_BUF+2
	sta <_dl
	lda BOOT_BUF+3
	sta <_al
	lda BOOT_BUF+4
	sta <_bl
	lda BOOT_BUF+5
	sta <_bh
	lda #1
	sta <_dh
	jsr cd_read
	beq .start
	jmp .dead
.start:
	sei
	csh
	jmp [entry]

.refuse:
	ldx #low(MAGENTA)
	ldy #high(MAGENTA)
	jmp show
.dead:	ldx #low(CYAN)
	ldy #high(CYAN)
	jmp show

; Every call but the boot's first: the card's RAM must be as it left it.
check_guard:
	lda guard
	cmp #low(GUARD)
	bne .bad
	lda guard+1
	cmp #high(GUARD)
	bne .bad
	rts
.bad:	ldx #low(WHITE)
	ldy #high(WHITE)
	jmp show

unsupported:
	ldx #low(YELLOW)
	ldy #high(YELLOW)
	; fall through

; Shows the colour Y:X on the whole screen and stops.
show:
	sei
	stx <ptr
	sty <ptr+1
	stz VCE_CTRL
	clx
.reg:	lda vdc_setup,x
	sta VDC_REG
	lda vdc_setup+1,x
	sta VDC_DATA
	lda vdc_setup+2,x
	sta VDC_DATA+1
	inx
	inx
	inx
	cpx #vdc_setup_end-vdc_setup
	bne .reg
	stz VCE_ADDR			; the backdrop, colour 0
	stz VCE_ADDR+1
	lda <ptr
	sta VCE_DATA
	lda <ptr+1
	sta VCE_DATA+1
	stz VCE_ADDR			; colour $100, around the picture
	lda #1
	sta VCE_ADDR+1
	lda <ptr
	sta VCE_DATA
	lda <ptr+1
	sta VCE_DATA+1
.halt:	bra .halt

system_text:
	.db "PC Engine CD-ROM SYSTEM", 0
copyright_text:
	.db "Copyright HUDSON SOFT / NEC Home Electronics,Ltd.", 0

; register, low byte, high byte: a 256 x 224 frame with nothing but the
; backdrop colour
vdc_setup:
	.db 5, $00, $00
	.db 9, $00, $00
	.db 10, $02, $02
	.db 11, $1F, $04
	.db 12, $02, $0F
	.db 13, $DF, $00
	.db 14, $0C, $00
vdc_setup_end:

; The sector read (see the top of this file).
call_read:
	jsr check_guard
cd_read:
	stz <mapper
	stz <counting
	stz <video
	lda <_al
	sta <sectors
	lda <_dh
	cmp #2
	bcc .flat
	cmp #7
	bcc .paged
	cmp #$FE
	bcs .vram
	lda #$22			; no such destination
	rts
.vram:	inc <video			; $FE, $FF: video memory at _bx
	cmp #$FF
	beq .count
	bra .bytes
.flat:	cmp #1
	beq .count
.bytes:	inc <counting			; _ax bytes: whole sectors, the rest dropped
	lda <_al
	ora <_ah
	beq .none
	lda <_al			; sectors = (bytes + 2047) / 2048
	cmp #1
	lda <_ah
	adc #7
	ror a				; (the carry of the sum comes in at the top)
	lsr a
	lsr a
	sta <sectors
	bra .go
.paged:	asl a
	sta <mapper
	asl a				; page number * $20: the page's high byte
	asl a
	asl a
	asl a
	sta <page_hi
	clc
	adc #$20
	sta <page_end
	jsr peek_map
	sta <old_bank
.count:	lda <sectors
	bne .go
.none:	lda #$22			; nothing to read
	rts
.go:	lda <_cl			; the command has 21 bits for the sector
	cmp #$20
	bcs .fail
	lda #3
	sta <tries
.again:	lda <_al			; a retry starts from the beginning
	sta <left
	lda <_ah
	sta <left+1
	stz <odd
	lda <mapper
	beq .addr
	lda <_bl
	sta <cur_bank
	jsr map
	stz <ptr
	lda <page_hi
	sta <ptr+1
	bra .cmd
.addr:	lda <_bl
	sta <ptr
	lda <_bh
	sta <ptr+1
	lda <video
	beq .cmd
	stz VDC_REG			; the write address
	lda <_bl
	sta VDC_DATA
	lda <_bh
	sta VDC_DATA+1
	lda #2
	sta VDC_REG
	sta <reg_box
.cmd:	lda #$08			; READ(6)
	sta cmd
	lda <_cl
	sta cmd+1
	lda <_ch
	sta cmd+2
	lda <_dl
	sta cmd+3
	lda <sectors
	sta cmd+4
	stz cmd+5
	stz <discard
	jsr command
	beq .ok
	jsr sense
	dec <tries
	bne .again
.fail:	jsr restore_page
	lda #1
	rts
.ok:	jsr restore_page
	lda #0
	rts

restore_page:
	lda <mapper
	beq .out
	lda <old_bank
	jmp map
.out:	rts

failed_read:
	jsr check_guard
	lda #1
	rts

; Audio: CD_PLAY, CD_PAUSE, and the table of contents, CD_DINFO (see the
; top of this file). The drive's commands: $D8 sets the start of the audio
; (byte 1 not 0: play from there), $D9 its end and how it plays (byte 1: 0
; stop, 1 repeat, 2 once with an interrupt, 3 once), $DA pauses, $DE reads
; the table of contents; the address in bytes 2 to 4, its kind in byte 9.
cd_play:
	jsr check_guard
	jsr clear_cmd
	lda #$D8
	sta cmd
	lda <_al
	sta cmd+2
	lda <_ah
	sta cmd+3
	lda <_bl
	sta cmd+4
	lda <_bh
	and #$C0
	sta cmd+9
	jsr command
	bne .no
	lda <_bh			; bit 0: only go to the start, paused
	lsr a
	bcs .out
	jsr clear_cmd
	lda #$D9
	sta cmd
	lda <_dh
	and #7
	sta cmd+1
	lda <_cl
	sta cmd+2
	lda <_ch
	sta cmd+3
	lda <_dl
	sta cmd+4
	lda <_dh
	and #$C0
	sta cmd+9
	jsr command
	bne .no
.out:	lda #0
	rts
.no:	jmp refused

cd_pause:
	jsr check_guard
	jsr clear_cmd
	lda #$DA
	sta cmd
	jsr command
	bne refused
	rts

cd_dinfo:
	jsr check_guard
	jsr clear_cmd
	lda #$DE
	sta cmd
	lda <_al
	sta cmd+1
	lda <_ah
	sta cmd+2
	lda <_bl			; the answer goes to _bx
	sta <ptr
	lda <_bh
	sta <ptr+1
	stz <mapper
	stz <counting
	stz <video
	jsr command
	bne refused
	rts

; The drive said no: clear its error; A = 1.
refused:
	jsr sense
	lda #1
	rts

clear_cmd:
	clx
.c:	stz cmd,x
	inx
	cpx #10
	bne .c
	stz <discard
	rts

; Puts bank A into the page of the call.
map:
	ldx <mapper
	jmp [map_table,x]
map_table:
	.dw 0, 0, map2, map3, map4, map5, map6
map2:	tam #2
	rts
map3:	tam #3
	rts
map4:	tam #4
	rts
map5:	tam #5
	rts
map6:	tam #6
	rts

; A = the bank in the page of the call.
peek_map:
	ldx <mapper
	jmp [peek_table,x]
peek_table:
	.dw 0, 0, peek2, peek3, peek4, peek5, peek6
peek2:	tma #2
	rts
peek3:	tma #3
	rts
peek4:	tma #4
	rts
peek5:	tma #5
	rts
peek6:	tma #6
	rts

; Asks the drive what went wrong, which clears its error; the answer is dropped.
sense:
	jsr clear_cmd
	lda #$03			; REQUEST SENSE
	sta cmd
	lda #18
	sta cmd+4
	sta <discard
	jmp command

; Resets the drive and waits a while for it.
drive_reset:
	lda #$02
	sta CD_RESET
	jsr delay
	stz CD_RESET
	; fall through
delay:
	ldy #0
	clx
.d:	dex
	bne .d
	dey
	bne .d
	rts

; Asks the drive until it reports ready; A = 0 (Z set) when it did.
wait_ready:
	lda #200
	sta <tries
.ask:	jsr clear_cmd			; TEST UNIT READY
	jsr command
	beq .out
	jsr sense
	jsr delay
	dec <tries
	bne .ask
	lda #1
.out:	rts

; Sends the command at cmd and serves the drive until it lets go of the bus;
; returns its status byte in A (0, Z set: good).
command:
.free:	lda CD_PHASE			; wait for a free bus
	bmi .free
	lda #$81
	sta CD_DATA
	sta CD_PHASE
.sel:	lda CD_PHASE
	bpl .sel
	stz <cmd_at
	lda #$FF
	sta <status
.phase:	lda CD_PHASE
	bpl .done
	and #REQ
	beq .phase
	lda CD_PHASE
	and #PHASE
	cmp #PH_DATA_IN
	beq .data
	cmp #PH_COMMAND
	beq .cmd
	cmp #PH_STATUS
	beq .stat
	cmp #PH_MSG_IN
	beq .msg
	stz CD_DATA			; anything else: answer with a zero byte
	jsr ack
	bra .phase
.cmd:	ldx <cmd_at
	lda cmd,x
	sta CD_DATA
	inc <cmd_at
	jsr ack
	bra .phase
.stat:	lda CD_DATA
	sta <status
	jsr ack
	bra .phase
.msg:	lda CD_DATA
	jsr ack
	bra .phase
.data:	jsr data_byte
	lda CD_PHASE			; more bytes of the same phase: stay here
	cmp #BSY|REQ|PH_DATA_IN
	beq .data
	bra .phase
.done:	lda <status
	rts

ack:
	lda #$80
	sta CD_CTRL
.w:	lda CD_PHASE
	and #REQ
	bne .w
	stz CD_CTRL
	rts

; Takes one data byte and stores it: in memory, moving to the next bank at a
; page's end, or in video memory; with a count of bytes, only that many.
data_byte:
	lda <discard
	bne .drop
	lda <counting
	beq .keep
	lda <left
	ora <left+1
	beq .drop
	lda <left
	bne .dec
	dec <left+1
.dec:	dec <left
.keep:	lda <video
	bne .video
	lda <ptr
	bne .store
	lda <mapper
	beq .store
	lda <ptr+1
	cmp <page_end
	bne .store
	inc <cur_bank
	lda <cur_bank
	jsr map
	lda <page_hi
	sta <ptr+1
.store:	lda CD_AUTO
	sta [ptr]
	inc <ptr
	bne .out
	inc <ptr+1
.out:	rts
.video:	lda CD_AUTO
	ldx <odd
	sta VDC_DATA,x
	txa
	eor #1
	sta <odd
	rts
.drop:	lda CD_AUTO
	rts

; The VDC's interrupt: acknowledged; at a vertical blank, the program's hook
; when irq_m asks for it.
vdc_irq:
	pha
	phx
	phy
	lda VDC_REG
	sta <str_b
	and #$20
	beq .out
	lda <irq_m
	and #$10
	beq .out
	jsr .hook
.out:	lda <reg_box
	sta VDC_REG
	ply
	plx
	pla
	rti
.hook:	jmp [vsync_hook]

	.include "bram.asm"

nothing:
	rti

	.org $FFF6
	.dw nothing			; IRQ2
	.dw vdc_irq			; VDC
	.dw nothing			; timer
	.dw nothing			; NMI
	.dw reset
