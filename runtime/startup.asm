; startup.asm - start-up code and run-time library for C programs compiled by keldra.
; not a main file
;
; Memory while a C program runs:
;   page 0  $0000  I/O                     page 4  $8000  procedure trampolines
;   page 1  $2000  RAM                     page 5  $A000  C functions (mapped per call)
;   page 2  $4000  CONST_BANK (strings)    page 6  $C000  library, bank 1
;   page 3  $6000  far-data window         page 7  $E000  library, bank 0
;
; RAM: zero page $2000 (library registers), hardware stack $2100, library
; variables and the sprite table from $2200, then the C globals; the software
; stack grows down from $4000 towards them.
;
; A CD program (-cd, -scd) has the same layout in CD RAM. The system card loads
; its banks 0 and 1 and starts it at $4028; the code there loads the other
; banks and then starts like a cartridge, with bank 0 at page 7 taking over the
; interrupt vectors. The library calls the card again through cd/card.asm; its
; RAM ($20DC-$20FF, $2200-$267F) is left alone, and the library variables start
; at $2680.
;
; Failures halt the console with a message on the top text line: a division by
; zero ("DIVISION BY ZERO") and a stack that runs into the globals or a hardware
; stack nearly full ("STACK OVERFLOW"). When main returns, the console halts
; quietly with the screen as main left it.

DATA_BANK	.equ 3			; initialised data: pictures, tiles, palettes (far data)
CONST_BANK	.equ 2			; strings and const arrays, always at $4000

; I/O
video_reg	.equ $0000		; VDC register select / status
video_data	.equ $0002		; VDC data port (low byte, then high byte)
_vdc		.equ $0000
_vram		.equ $0002
_color_reg	.equ $0402		; VCE colour index
_color_data	.equ $0404		; VCE colour value
vce_ctrl	.equ $0400
joyport		.equ $1000
irq_disable	.equ $1402
irq_status	.equ $1403
timer_ctrl	.equ $0C01

	.zp
zp_base:
__ptr		.equ zp_base		; pointer scratch word
__stack		.equ zp_base+2		; software stack pointer
__temp		.equ zp_base+4
__temp2		.equ zp_base+6
__rem		.equ zp_base+8
__fcall		.equ zp_base+10		; target of a call through a pointer
_ax		.equ zp_base+12		; fastcall registers
_al		.equ _ax
_ah		.equ _ax+1
_bx		.equ zp_base+14
_bl		.equ _bx
_bh		.equ _bx+1
_cx		.equ zp_base+16
_cl		.equ _cx
_ch		.equ _cx+1
_dx		.equ zp_base+18
_dl		.equ _dx
_dh		.equ _dx+1
_si		.equ zp_base+20
_di		.equ zp_base+22
_bp		.equ zp_base+24
__fbank		.equ zp_base+26		; far pointer: bank, then address
__fptr		.equ zp_base+27
__fc		.equ zp_base+29		; fastcall stack arguments, position 1 first (6 bytes)
__vdc_reg	.equ zp_base+35		; VDC register last selected; the interrupt restores it
__vdc_cr	.equ zp_base+36		; VDC control register (word)
__frame		.equ zp_base+38		; counts vertical blanks (low byte of the frame counter)
__frame_hi	.equ zp_base+39		; its high byte
				; zp_base+40 is free
__rnd		.equ zp_base+41		; random generator state (word)
__font_fg	.equ zp_base+43
__font_bg	.equ zp_base+44
__spr		.equ zp_base+45		; current sprite (set by spr_set)
__save		.equ zp_base+46		; scratch for library functions (4 bytes)
__ret		.equ zp_base+50		; return addresses moved by __fc_take (4 bytes)
__irq_temp	.equ zp_base+54
__boot_error	.equ zp_base+55		; set when a CD program could not be read whole
__snd_ptr	.equ zp_base+56		; the sound driver's pointer (word)
	.ds 58

	.bss
	.if CDROM
	.org $2680			; $2200-$267F belongs to the system card
	.endif
__satb:		.ds 512			; sprite attribute table, copied to VRAM by satb_update
__joy:		.ds 5			; pads 0 to 4, read at each vertical blank: bit set = pressed
__joynew:	.ds 5			; buttons pressed since the last joytrg(pad)
__joyev:	.ds 10			; pressed (0-4) and released (5-9) since get_joy_events
__jcb:		.ds 6			; joy callback: on, pad, buttons, bank, address; busy
__jcb_zp:	.ds 64			; the library registers while the callback runs
__scroll_x:	.ds 2
__scroll_y:	.ds 2
__split:	.ds 1			; lines of the still band at the top; 0: none
__glyph:	.ds 8			; one character of load_font
__xres:		.ds 2			; the screen width in dots
__map:		.ds 9			; the map of the tile functions
__tiles:	.ds 10			; its tiles
__map_x:	.ds 2
__map_y:	.ds 2
__bat_at:	.ds 2
__spr_hidden:	.ds 64			; non-zero: the sprite is drawn off screen
_font_base:	.ds 2			; BAT value of character 0 of the loaded font
__numbuf:	.ds 7			; digits of put_number and put_hex
SND_RAM_SIZE	.equ 224
__snd:		.ds SND_RAM_SIZE		; the sound driver's state (sound/driver.asm)
	.if CDROM
__ovl_from:	.ds 1			; the part that started this one (cd/overlay.asm)
	.endif
_memory:				; the C globals start here
_edata:

STACK_TOP	.equ $4000
_stack		.equ STACK_TOP		; the software stack lies below this address
HW_STACK_MIN	.equ $20		; less free hardware stack than this is an overflow
HW_CANARY	.equ $2110		; two bytes deep in the hardware stack that only a runaway reaches

	.include "macros.asm"

	; initialised far data: the generated file continues this section
	.data
	.bank DATA_BANK
	.org $6000
	.if CDROM
	; trackweld writes the table of the parts of the track (four bytes a part,
	; at most 50) at this place of every overlay
__part_table:
	.ds 200
	.endif

	.code
	; packed first of all procedures: its bank is where the C code begins
	.proc __first_proc
	rts
	.endp

	.bank 1
	.org $C000
	.include "library.asm"
	.include "sound/sound.asm"
	.include "font.asm"
_etext:

	.bank 0
	.if CDROM
	.org $4000
	.db 0
__overlay_index:
	.db 0				; trackweld writes an overlay's part number here
	.dw _bss_end			; cd_overlay starts only a part whose globals end here too
	; $4004: where cd_overlay starts a part, this bank at page 2
	lda #bank(__reset)
	tam #7
	ldy #2
	jmp __start

	; The system card's CD_READ: sector in __cd_cl:__cd_ch:__cd_dl (high first),
	; __cd_al sectors into bank __cd_bl and on through memory page __cd_dh.
__cd_read		.equ $E009
__cd_al		.equ $20F8
__cd_bl		.equ $20FA
__cd_cl		.equ $20FC
__cd_ch		.equ $20FD
__cd_dl		.equ $20FE
__cd_dh		.equ $20FF

	.org $4028			; where the system card starts the program
__cd_boot:				; the card's mapping, stack and interrupts stay until all is read
	cld
	lda __overlay_index		; 0 or 1: the program the card started (part 1
	cmp #2				; of a track, or the only one); an overlay's
	bcs .run			; loader brings all its banks
	.if CDROM = 2
	; The card put banks 0 and 1 in CD RAM at $80; a Super CD program lives
	; from $68: copy them there and go on in the copy of this bank.
	ldy #1
.copy:	tya
	ora #$80
	tam #3
	tya
	ora #_bank_base
	tam #4
	tii $6000, $8000, $2000
	dey
	bpl .copy
	lda #_bank_base
	tam #2
	.endif
	lda #low(_nb_bank-2)		; banks 0 and 1 are in place; read the others
	beq .run
	asl a
	asl a
	sta <__ptr			; sectors to read
	lda #3				; tries
	sta <__ptr+1
.read:	stz __cd_cl
	stz __cd_ch
	lda #2+8			; program bank 2
	sta __cd_dl
	lda #4
	sta __cd_dh
	lda #_bank_base+2
	sta __cd_bl
	lda <__ptr
	sta __cd_al
	jsr __cd_read
	beq .run
	dec <__ptr+1
	bne .read
	ldy #1				; the program is incomplete: say so and halt
	bra .start
.run:	cly
.start:	sei
	lda #bank(__reset)
	tam #7
	jmp __start
__cd_boot_end:

	.org $E000 + (__cd_boot_end & $1FFF)
	.else
	.org $E000
	.endif

__reset:
	cly
__start:				; Y = 1: a CD program could not be read whole;
	sei				; 2: started by cd_overlay, the C globals kept
	csh				; full speed
	cld
	ldx #$FF
	txs
	lda #$FF
	tam #0				; I/O
	lda #$F8
	tam #1				; RAM
	lda #CONST_BANK+_bank_base
	tam #2
	lda #DATA_BANK+_bank_base
	tam #3
	lda #_call_bank
	tam #4
	lda #1+_bank_base
	tam #6
	stz timer_ctrl
	lda #$05			; only the VDC may interrupt
	sta irq_disable
	.if CDROM			; clear all RAM but the system card's
	stz $2000
	tii $2000, $2001, $20DB-$2000
	stz $2100
	tii $2100, $2101, $21EF-$2100
	stz $2680
	cpy #2
	beq .warm
	tii $2680, $2681, $3FFF-$2680
	bra .clear
.warm:	tii $2680, $2681, __ovl_from-1-$2680	; not what cd_overlay keeps
	cly
.clear:
	.else
	stz $2000			; clear all RAM: C globals start at zero
	tii $2000, $2001, $21EF-$2000	; but not the stack's top, where tii keeps Y
	stz $2200
	tii $2200, $2201, $1DFF
	.endif
	sty <__boot_error
	lda #low(STACK_TOP)
	sta <__stack
	lda #high(STACK_TOP)
	sta <__stack+1
	jsr __set_canary
	lda #$A5
	sta <__rnd
	sta <__rnd+1
	lda #1
	sta <__font_fg
	jsr __video_init
	jsr __snd_init
	jsr _load_default_font
	jsr _cls
	jsr _disp_on
	lda <__boot_error
	bne __cd_failed
	cli
	call _main
__halt:					; main returned: stay here, interrupts keep running
	bra __halt
__cd_failed:
	ldx #low(__msg_cd)
	lda #high(__msg_cd)
	jmp __fatal
__msg_cd:	.db "CD READ ERROR",0

; Video set-up: 256 x 224 pixels, a 64 x 32 BAT at VRAM 0, sprite table at $7F00
; copied to the VDC at every frame.
__video_init:
	stz vce_ctrl			; 5 MHz dot clock
	clx
.reg:	lda __vdc_table,x
	bmi .done
	sta video_reg
	lda __vdc_table+1,x
	sta video_data
	lda __vdc_table+2,x
	sta video_data+1
	inx
	inx
	inx
	bra .reg
.done:	stz _color_reg			; black background, white text colour 1
	stz _color_reg+1
	stz _color_data
	stz _color_data+1
	lda #$FF
	sta _color_data
	lda #1
	sta _color_data+1
	stz _color_reg			; sprite colour 0 is also the border: black
	sta _color_reg+1
	stz _color_data
	stz _color_data+1
	lda #$08			; vertical blank interrupt, display off for now
	sta <__vdc_cr
	stz <__vdc_cr+1
	; clear the whole VRAM
	st0 #0
	st1 #0
	st2 #0
	st0 #2
	lda #2
	sta <__vdc_reg
	ldy #$80			; 128 x 256 words
	jsr __zero_words
	jsr _satb_update
	rts

__vdc_table:
	.db 5
	.dw $0008			; control: vertical blank interrupt
	.db 6
	.dw 0				; raster compare
	.db 7
	.dw 0				; scroll x
	.db 8
	.dw 0				; scroll y
	.db 9
	.dw $0010			; 64 x 32 BAT
	.db 10
	.dw $0202			; horizontal sync
	.db 11
	.dw $041F			; horizontal display: 32 tiles
	.db 12
	.dw $1702			; vertical sync
	.db 13
	.dw $00DF			; vertical display: 224 lines
	.db 14
	.dw $000C			; vertical end
	.db 15
	.dw $0010			; repeat the sprite table copy every frame
	.db 19
	.dw $7F00			; sprite table in VRAM
	.db $FF

; The VDC interrupt: counts frames, reads the pad, plays the sound, watches the hardware stack.
__irq1:
	pha
	phx
	phy
	lda video_reg			; status; reading it acknowledges the interrupt
	bit #$04
	beq .vbl
	jsr __scroll_line		; the raster line where a split screen's band ends
.vbl:	and #$20
	beq .out
	inc <__frame
	bne .count
	inc <__frame_hi
.count:	jsr __scroll_frame
	jsr __read_pad
	jsr __snd_frame
	tsx
	cpx #HW_STACK_MIN
	bcc .over
	lda HW_CANARY			; calls that push nothing can still run away:
	cmp #$5A			; the hardware stack then wraps round over these
	bne .over
	lda HW_CANARY+1
	cmp #$C3
	beq .out
.over:	jmp __stack_overflow
.out:	lda <__vdc_reg
	sta video_reg
	ply
	plx
	pla
__rti:	rti

__set_canary:
	lda #$5A
	sta HW_CANARY
	lda #$C3
	sta HW_CANARY+1
	rts

; The pads through the multi-tap: ports 1 to 5 are pads 0 to 4 (without a tap
; every port reads the one pad). A pad with the callback's buttons all held, one
; of them new in this frame, calls it.
__read_pad:
	lda #1
	sta joyport
	lda #3				; SEL and CLR: the tap goes back to port 1
	sta joyport
	clx
.pad:	lda #1				; directions; a rising SEL moves to the next port
	sta joyport
	pha
	pla
	nop
	nop
	lda joyport
	asl a
	asl a
	asl a
	asl a
	sta <__irq_temp			; the interrupt has its own scratch byte
	stz joyport			; buttons
	pha
	pla
	nop
	nop
	lda joyport
	and #$0F
	ora <__irq_temp
	eor #$FF			; pressed = 1
	tay
	eor __joy,x			; changed
	sta <__irq_temp
	and __joy,x			; released
	ora __joyev+5,x
	sta __joyev+5,x
	tya
	sta __joy,x
	and <__irq_temp			; pressed
	sta <__irq_temp
	ora __joynew,x
	sta __joynew,x
	lda <__irq_temp
	ora __joyev,x
	sta __joyev,x
	lda __jcb			; the callback watches this pad?
	beq .next
	cpx __jcb+1
	bne .next
	lda <__irq_temp
	and __jcb+2
	beq .next
	tya
	and __jcb+2
	cmp __jcb+2
	bne .next
	phx
	jsr __joy_callback
	plx
.next:	inx
	cpx #5
	bne .pad
	rts

	.include "library_bank0.asm"

	.org $FFF6
	.dw __rti			; IRQ2
	.dw __irq1			; VDC
	.dw __rti			; timer
	.dw __rti			; NMI
	.dw __reset
