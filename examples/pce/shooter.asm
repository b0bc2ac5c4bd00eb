; shooter.asm - a small vertical shooter for the PC Engine, the example of a
; program of real size: a kernel in bank 0, a library bank, two data banks
; (with a font and a logo included as binary files and a tune included as
; S-records), and the game itself as procedures that the assembler packs into
; the banks after the data and reaches through CALL.
;
; Build it with `pcewright -S -l 2 shooter.asm`.
;
; Memory map while running:
;   page 0  I/O bank $FF           page 4  CALL trampolines (_call_bank)
;   page 1  work RAM $F8           page 5  the procedure being run
;   page 2  data bank "Data"       page 6  library bank "Library"
;   page 3  data bank "Tables"     page 7  kernel bank 0

	.list
	.include "shooter_hw.asm"

; ---------------------------------------------------------------- game constants
STARS		= 48
BULLETS		= 8
BOOMS		= 6
ENEMIES		= 12

; one enemy record
		.rsset 0
EN_ACTIVE	.rs 1
EN_TYPE		.rs 1
EN_PATH		.rs 1
EN_STEP		.rs 1
EN_X		.rs 1
EN_Y		.rs 1
EN_HP		.rs 1
EN_DELAY	.rs 1
ENEMY_SIZE	.rs 0

STATE_TITLE	= 0
STATE_PLAY	= 1
STATE_OVER	= 2

; ---------------------------------------------------------------- zero page
	.zp
ptr0		.ds 2		; general pointers
ptr1		.ds 2
text_ptr	.ds 2		; print_string: the string
text_addr	.ds 2		; print_string: the BAT address
tmp0		.ds 1
tmp1		.ds 1
tmp2		.ds 1
tmp3		.ds 1
frame		.ds 2		; frames since start-up
vsync_flag	.ds 1		; set by the VDC interrupt
vdc_status	.ds 1
vdc_reg		.ds 1		; the VDC register the program has selected
joy		.ds 1		; buttons held
joy_old		.ds 1
joy_new		.ds 1		; buttons pressed this frame
seed		.ds 2		; random generator state
game_state	.ds 1		; STATE_*
score		.ds 3		; BCD, most significant first
hiscore		.ds 3
lives		.ds 1
wave		.ds 1
wave_timer	.ds 1
player_x	.ds 1
player_y	.ds 1
fire_delay	.ds 1
scroll_y	.ds 2
music_ptr	.ds 2
music_wait	.ds 1
shake		.ds 1

; ---------------------------------------------------------------- work RAM
; the stack lives at $2100-$21FF; the BSS section starts behind it
	.bss
satb		.ds 64*8	; sprite attribute table, copied to VRAM each frame
star_x		.ds STARS
star_y		.ds STARS
star_speed	.ds STARS
enemy_table	.ds ENEMIES*ENEMY_SIZE
bullet_x	.ds BULLETS
bullet_y	.ds BULLETS
bullet_on	.ds BULLETS
boom_x		.ds BOOMS
boom_y		.ds BOOMS
boom_time	.ds BOOMS
text_buffer	.ds 33
score_digits	.ds 6

; ---------------------------------------------------------------- kernel
	.code
	.bank 0, "Kernel"
	.org $E000

reset:	sei
	csh			; full speed
	cld
	ldx #$FF
	txs
	map_bank $FF, 0
	map_bank $F8, 1
	map_bank bank(font_data), 2
	map_bank bank(sine_table), 3
	map_bank _call_bank, 4
	map_bank bank(library), 6
	lda #$07
	sta IRQ_DISABLE		; no interrupts while setting up
	stz TIMER_CTRL
	stz $2000		; clear the zero page and the work RAM
	tii $2000, $2001, $00FF
	stz $2200
	tii $2200, $2201, $1DFF
	movw <seed, #$ACE1
	jsr vdc_init
	jsr vce_init
	jsr load_font
	jsr clear_bat
	call psg_init
	call title_screen
	lda #$05		; VDC interrupt only
	sta IRQ_DISABLE
	cli

main_loop:
	jsr wait_vsync
	jsr read_joypad
	incw <frame
	lda <game_state
	asl a
	tax
	jmp [state_table,x]

state_table:
	.dw state_title, state_play, state_over

state_title:
	on_press JOY_RUN, game_init
	jmp main_loop

state_play:
	on_press JOY_RUN, pause_game
	call update_player
	call update_bullets
	call spawn_wave
	call update_enemies
	call check_collisions
	call update_stars
	call draw_level_row
	call boss_update
	call explosion_update
	call draw_hud
	jmp main_loop

state_over:
	call game_over
	jmp main_loop

; ---------------------------------------------------------------- interrupts
vdc_irq:
	pha
	phx
	phy
	lda <vdc_reg		; the program's register, selected again on return
	pha
	lda $0000		; VDC status, acknowledges the interrupt
	sta <vdc_status
	and #$20		; vertical blank?
	beq .done
	inc <vsync_flag
	jsr satb_dma
	call music_tick
.done:	pla
	sta <vdc_reg
	sta $0000
	ply
	plx
	pla
	rti

timer_irq:
	stz IRQ_STATUS
	rti

nmi:
brk_irq:
	rti

; ---------------------------------------------------------------- kernel helpers
; wait_vsync: wait for the next vertical blank; keeps A
wait_vsync:
	pha
	stz <vsync_flag
.wait:	lda <vsync_flag
	beq .wait
	pla
	rts

; satb_dma: copy the sprite table from RAM into VRAM and let the VDC load it
satb_dma:
	vram_at VRAM_SATB
	tia satb, $0002, 64*8
	vreg VDC_SATB, VRAM_SATB
	rts

; rand8: next pseudo-random byte in A (16-bit Galois shift register)
rand8:
	lda <seed+1
	lsr a
	sta <seed+1
	lda <seed
	ror a
	sta <seed
	bcc .done
	lda <seed+1
	eor #$B4
	sta <seed+1
.done:	lda <seed
	eor <seed+1
	rts

; add_score: add the BCD number in A (tens and ones) to the score
add_score:
	sed
	clc
	adc <score+2
	sta <score+2
	lda <score+1
	adc #0
	sta <score+1
	lda <score
	adc #0
	sta <score
	cld
	rts

; the version block that tools read
	.org $FFD0
version:
	.db "SHOOTER 1.0",0
build_info:
	.dw _nb_bank, _call_bank, sizeof(font_data), sizeof(tune)

; ---------------------------------------------------------------- vectors
	.org $FFF6
	.dw brk_irq		; BRK
	.dw vdc_irq		; VDC
	.dw timer_irq		; timer
	.dw nmi			; NMI
	.dw reset		; reset

; ---------------------------------------------------------------- library
	.bank 1, "Library"
	.org $C000

library:

; vdc_init: program the VDC registers from a table of register/value pairs
vdc_init:
	clx
.next:	lda vdc_setup,x
	bmi .done
	sta $0000
	lda vdc_setup+1,x
	sta $0002
	lda vdc_setup+2,x
	sta $0003
	inx
	inx
	inx
	bra .next
.done:	rts

vdc_setup:
	; background and sprites shown, interrupt at each vertical blank
	.db VDC_CR, lsb(CR_BACKGROUND|CR_SPRITES|CR_VBLANK_IRQ), msb(CR_BACKGROUND|CR_SPRITES|CR_VBLANK_IRQ)
	.db VDC_RCR, 0, 0
	.db VDC_BXR, 0, 0
	.db VDC_BYR, 0, 0
	.db VDC_MWR, $00, $00		; 32x32 map
	.db VDC_HSR, $02, $02
	.db VDC_HDR, $1F, $04
	.db VDC_VPR, $02, $0F
	.db VDC_VDW, $DF, $00
	.db VDC_VCR, $0C, $00
	.db VDC_DCR, $10, $00		; repeat the SATB transfer
	.db VDC_SATB, lsb(VRAM_SATB), msb(VRAM_SATB)
	.db $FF

; vce_init: load all sixteen background and sprite palettes
vce_init:
	stz VCE_CTRL			; 5.37 MHz dot clock
	stz VCE_ADDR
	stz VCE_ADDR+1
	tia palettes, VCE_DATA, sizeof(palettes)
	rts

; load_font: copy the font characters into VRAM
load_font:
	vram_at VRAM_FONT
	tia font_data, $0002, sizeof(font_data)
	vram_at VRAM_TILES
	tia tile_data, $0002, sizeof(tile_data)
	rts

; clear_bat: fill the background map with the blank character of palette 0
clear_bat:
	vram_at VRAM_BAT
	ldy #MAP_W
.row:	ldx #MAP_W
.cell:	vram_word glyph(' ', 0)
	dex
	bne .cell
	dey
	bne .row
	rts

; read_joypad: read pad 1 into joy, joy_old and joy_new
read_joypad:
	lda <joy
	sta <joy_old
	lda #$01		; reset the multitap, select the first pad
	sta JOYPAD
	lda #$03
	sta JOYPAD
	lda #$01
	sta JOYPAD
	lda JOYPAD		; directions in the low four bits
	asl a
	asl a
	asl a
	asl a
	sta <tmp0
	stz JOYPAD
	lda JOYPAD		; buttons
	and #$0F
	ora <tmp0
	eor #$FF		; 1 = pressed
	sta <joy
	eor <joy_old
	and <joy
	sta <joy_new
	rts

; fill_words: write the word in ptr1 to VRAM A times 16
fill_words:
	sta <tmp0
.block:	ldx #16
.word:	lda <ptr1
	sta $0002
	lda <ptr1+1
	sta $0003
	dex
	bne .word
	dec <tmp0
	bne .block
	rts

; score_to_digits: unpack the six BCD digits of the score into score_digits
score_to_digits:
	clx
	cly
.pair:	lda score,y
	lsr a
	lsr a
	lsr a
	lsr a
	sta score_digits,x
	inx
	lda score,y
	and #$0F
	sta score_digits,x
	inx
	iny
	cpy #3
	bne .pair
	rts

	.include "shooter_data.asm"
	.include "shooter_game.asm"
