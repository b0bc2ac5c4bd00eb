; not a main file
; shooter_hw.asm - hardware registers, user functions and macros of the
; shooter example (included by shooter.asm).

; ---------------------------------------------------------------- hardware
; Page 0 holds the I/O bank ($FF); st0/st1/st2 reach the VDC directly.
VCE_CTRL	= $0400
VCE_ADDR	= $0402		; word: colour index
VCE_DATA	= $0404		; word: colour value
PSG_CHAN	= $0800
PSG_MAIN	= $0801
PSG_FREQ	= $0802		; word: 12-bit period
PSG_CTRL	= $0804
PSG_BAL		= $0805
PSG_WAVE	= $0806
PSG_NOISE	= $0807
TIMER_COUNT	= $0C00
TIMER_CTRL	= $0C01
JOYPAD		= $1000
IRQ_DISABLE	= $1402
IRQ_STATUS	= $1403

; VDC registers
VDC_MAWR	= 0		; write address
VDC_MARR	= 1		; read address
VDC_VWR		= 2		; data
VDC_CR		= 5		; control
VDC_RCR		= 6		; raster compare
VDC_BXR		= 7		; scroll x
VDC_BYR		= 8		; scroll y
VDC_MWR		= 9		; memory width
VDC_HSR		= 10
VDC_HDR		= 11
VDC_VPR		= 12
VDC_VDW		= 13
VDC_VCR		= 14
VDC_DCR		= 15		; DMA control
VDC_SATB	= 19		; sprite table address

; control register bits
CR_SPRITES	= $0040
CR_BACKGROUND	= $0080
CR_VBLANK_IRQ	= $0008

; joypad bits after read_joypad (1 = pressed)
JOY_I		= $01
JOY_II		= $02
JOY_SELECT	= $04
JOY_RUN		= $08
JOY_UP		= $10
JOY_RIGHT	= $20
JOY_DOWN	= $40
JOY_LEFT	= $80

; VRAM layout
VRAM_BAT	= $0000		; 32x32 background map
VRAM_FONT	= $1000		; 96 characters of the font
VRAM_TILES	= $1C00		; playfield tiles
VRAM_SPRITES	= $4000		; sprite patterns, 64 words each
VRAM_SATB	= $7F00		; sprite attribute table copy

; screen
SCREEN_W	= 256
SCREEN_H	= 224
MAP_W		= 32

; ---------------------------------------------------------------- functions
; colour: 3 bits each of red, green and blue
rgb		.func (((\2)&7)<<6)|(((\1)&7)<<3)|((\3)&7)
; BAT word address of a map cell
cell		.func VRAM_BAT+(\2)*MAP_W+(\1)
; BAT entry of a font character in a palette
glyph		.func ((\2)<<12)|((VRAM_FONT>>4)+(\1)-32)
; sprite pattern code of pattern n
pattern		.func (VRAM_SPRITES+(\1)*64)>>5
; sprite attribute word: palette, priority, size
sattr		.func ((\2)<<7)|((\1)&15)|$0080
; playfield y of an on-screen y
spr_y		.func (\1)+64
spr_x		.func (\1)+32
; a function is text put in place: the outer parentheses keep #lsb(x)+1 one value
lsb		.func ((\1)&$FF)
msb		.func (((\1)>>8)&$FF)

; ---------------------------------------------------------------- macros
; vreg register, value: set a VDC register to a constant; the interrupt
; handler selects vdc_reg again when it returns
vreg	.macro
	lda #\1
	sta <vdc_reg
	st0 #\1
	st1 #lsb(\2)
	st2 #msb(\2)
	.endm

; vram_at address: point the VDC write address at a constant and select the data port
vram_at	.macro
	vreg VDC_MAWR, \1
	vdc_select VDC_VWR
	.endm

; vdc_select register: select a VDC register and remember it for the interrupt
vdc_select .macro
	lda #\1
	sta <vdc_reg
	st0 #\1
	.endm

; vram_word value: write one word at the VDC write address
vram_word .macro
	st1 #lsb(\1)
	st2 #msb(\1)
	.endm

; movw dest, source: copy a word, or load a constant given with #
movw	.macro
	.if \?2 = 2
	lda #lsb(\2)
	sta \1
	lda #msb(\2)
	sta \1+1
	.else
	lda \2
	sta \1
	lda \2+1
	sta \1+1
	.endif
	.endm

; addw dest, value: dest += a constant (#) or a word in memory
addw	.macro
	clc
	lda \1
	.if \?2 = 2
	adc #lsb(\2)
	sta \1
	lda \1+1
	adc #msb(\2)
	.else
	adc \2
	sta \1
	lda \1+1
	adc \2+1
	.endif
	sta \1+1
	.endm

; subw dest, constant
subw	.macro
	sec
	lda \1
	sbc #lsb(\2)
	sta \1
	lda \1+1
	sbc #msb(\2)
	sta \1+1
	.endm

; incw dest
incw	.macro
	inc \1
	bne .n\@
	inc \1+1
.n\@:
	.endm

; stw value, dest: store a constant word (built on movw)
stw	.macro
	movw \2, \1
	.endm

; tile_at x, y: set the VRAM write address to a map cell
tile_at	.macro
	vram_at cell(\1, \2)
	.endm

; put_text x, y, string: print a zero-terminated string through the text procedure
put_text .macro
	stw #cell(\1, \2), <text_addr
	stw #\3, <text_ptr
	call print_string
	.endm

; on_press buttons, target: call a procedure when one of the buttons was just pressed
on_press .macro
	lda <joy_new
	and #\1
	beq .s\@
	call \2
.s\@:
	.endm

; wait_frames count: let some frames pass
wait_frames .macro
	lda #\1
.w\@:	jsr wait_vsync
	dec a
	bne .w\@
	.endm

; stwx value, table: store a constant word at table,x
stwx	.macro
	lda #lsb(\1)
	sta \2,x
	lda #msb(\1)
	sta \2+1,x
	.endm

; set_sprite index, y, x, pattern, palette: fill one SATB entry in RAM
set_sprite .macro
	ldx #(\1)*8
	stwx #spr_y(\2), satb+0
	stwx #spr_x(\3), satb+2
	stwx #pattern(\4), satb+4
	stwx #sattr(\5, 1), satb+6
	.endm

; psg_tone channel, period, volume: start a tone on a PSG channel
psg_tone .macro
	lda #\1
	sta PSG_CHAN
	lda #lsb(\2)
	sta PSG_FREQ
	lda #msb(\2)
	sta PSG_FREQ+1
	lda #$80|(\3)
	sta PSG_CTRL
	.endm

; map_bank bank, page: map a bank at a memory page (tam takes the page number)
map_bank .macro
	lda #\1
	tam #\2
	.endm
