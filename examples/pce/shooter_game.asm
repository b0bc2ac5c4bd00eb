; not a main file
; shooter_game.asm - the game of shooter.asm as procedures. The assembler packs
; them, in this order, into the banks after the data; each runs at page 5 and
; reaches the others with CALL, directly inside its own bank and through a
; trampoline otherwise.

; sprite numbers
SPR_PLAYER	= 0
SPR_BULLETS	= 1
SPR_BOOMS	= 10
SPR_ENEMIES	= 16
SPR_STARS	= 40

; patterns in the sprite patterns file
PAT_PLAYER	= 0
PAT_BULLET	= 2
PAT_ENEMY	= 4
PAT_BOOM	= 12
PAT_STAR	= 20

PLAYER_SPEED	= 2
BULLET_SPEED	= 6
FIRE_DELAY	= 8
PLAYER_TOP	= 16
PLAYER_BOTTOM	= SCREEN_H-24
PLAYER_LEFT	= 8
PLAYER_RIGHT	= SCREEN_W-24

; ================================================================ sound
psg_init .proc
	clx
.chan:	stx PSG_CHAN
	stz PSG_CTRL
	lda #$FF
	sta PSG_BAL
	lda #$40		; reset the wave index
	sta PSG_CTRL
	stz PSG_CTRL
	cly
.wave:	lda square_wave,y
	sta PSG_WAVE
	iny
	cpy #32
	bne .wave
	inx
	cpx #6
	bne .chan
	lda #$FF
	sta PSG_MAIN
	movw <music_ptr, #tune
	lda #1
	sta <music_wait
	rts
	.endp

; music_tick: one frame of the tune; a note is its length in frames, its
; period and its volume, and a length of 0 starts the tune again
music_tick .proc
	dec <music_wait
	bne .done
	lda [music_ptr]
	bne .note
	movw <music_ptr, #tune
	lda [music_ptr]
.note:	sta <music_wait
	stz PSG_CHAN
	ldy #1
	lda [music_ptr],y
	sta PSG_FREQ
	iny
	lda [music_ptr],y
	sta PSG_FREQ+1
	iny
	lda [music_ptr],y
	ora #$80
	sta PSG_CTRL
	addw <music_ptr, #4
.done:	rts
	.endp

; sfx_shot, sfx_boom: short effects on channels 4 and 5
sfx_shot .proc
	psg_tone 4, $0080, 24
	rts
	.endp

sfx_boom .proc
	lda #5
	sta PSG_CHAN
	lda #$9F		; noise at full volume
	sta PSG_NOISE
	lda #$80|30
	sta PSG_CTRL
	rts
	.endp

; ================================================================ screens
title_screen .proc
	jsr clear_bat
	vram_at cell(0, 2)
	tia logo_map, $0002, sizeof(logo_map)
	put_text 8, 16, str_push_run
	put_text 6, 20, str_hiscore
	call draw_hiscore
	put_text 5, 25, str_copyright
	lda #STATE_TITLE
	sta <game_state
	rts
logo_map .incbin "shooter_logo.bin"
	.endp

; load_sprites: copy the sprite patterns of this bank into VRAM
load_sprites .proc
	vram_at VRAM_SPRITES
	tia sprite_patterns, $0002, sizeof(sprite_patterns)
	rts
sprite_patterns .incbin "shooter_sprites.bin"
	.endp

game_init .proc
	jsr clear_bat
	call load_sprites
	stz <score
	stz <score+1
	stz <score+2
	lda #3
	sta <lives
	stz <wave
	lda #60
	sta <wave_timer
	lda #(SCREEN_W-16)/2
	sta <player_x
	lda #PLAYER_BOTTOM
	sta <player_y
	stz <fire_delay
	stz <shake
	movw <scroll_y, #0
	; clear the sprite table, enemies, bullets and explosions
	stz satb
	tii satb, satb+1, 64*8-1
	stz enemy_table
	tii enemy_table, enemy_table+1, ENEMIES*ENEMY_SIZE-1
	stz bullet_on
	tii bullet_on, bullet_on+1, BULLETS-1
	stz boom_time
	tii boom_time, boom_time+1, BOOMS-1
	; the stars start from their tables
	tii star_start_x, star_x, STARS
	tii star_start_y, star_y, STARS
	tii star_start_speed, star_speed, STARS
	put_text 1, 0, str_score
	put_text 22, 0, str_lives
	lda #STATE_PLAY
	sta <game_state
	rts
	.endp

pause_game .proc
	put_text 13, 13, str_pause
.wait:	jsr wait_vsync
	jsr read_joypad
	lda <joy_new
	and #JOY_RUN
	beq .wait
	put_text 13, 13, str_blank6
	rts
	.endp

game_over .proc
	put_text 11, 12, str_game_over
	call hiscore_update
	wait_frames 120
.wait:	jsr wait_vsync
	jsr read_joypad
	lda <joy_new
	and #JOY_RUN|JOY_I
	beq .wait
	call title_screen
	rts
	.endp

hiscore_update .proc
	ldx #0
.cmp:	lda <score,x
	cmp <hiscore,x
	bcc .done		; lower: keep the old record
	bne .copy		; higher: take the score
	inx
	cpx #3
	bne .cmp
	rts			; equal
.copy:	tii score, hiscore, 3
.done:	rts
	.endp

draw_hiscore .proc
	lda <hiscore
	sta <tmp1
	lda <hiscore+1
	sta <tmp2
	lda <hiscore+2
	sta <tmp3
	movw <text_addr, #cell(17, 20)
	call print_bcd
	rts
	.endp

; ================================================================ text
; print_string: print the zero-terminated string at text_ptr at the BAT address
; text_addr, in palette 0
print_string .proc
	vdc_select VDC_MAWR
	lda <text_addr
	sta $0002
	lda <text_addr+1
	sta $0003
	vdc_select VDC_VWR
	cly
.next:	lda [text_ptr],y
	beq .done
	clc
	adc #lsb(glyph(0, 0))	; the character's BAT entry
	sta $0002
	lda #msb(glyph(0, 0))
	adc #0
	sta $0003
	iny
	bne .next
.done:	rts
	.endp

; draw_hud: the score and the lives in the top row
draw_hud .proc
	lda <frame
	and #7			; every eighth frame is enough
	bne .done
	lda <score
	sta <tmp1
	lda <score+1
	sta <tmp2
	lda <score+2
	sta <tmp3
	movw <text_addr, #cell(8, 0)
	call print_bcd
	vram_at cell(29, 0)
	lda <lives
	clc
	adc #lsb(glyph('0', 0))
	sta $0002
	st2 #msb(glyph('0', 0))
.done:	rts
	.endp

; print_bcd: print the six digits in tmp1..tmp3 at text_addr
print_bcd .proc
	vdc_select VDC_MAWR
	lda <text_addr
	sta $0002
	lda <text_addr+1
	sta $0003
	vdc_select VDC_VWR
	ldx #lsb(tmp1)
.pair:	lda <0,x		; zero-page indexed by X
	lsr a
	lsr a
	lsr a
	lsr a
	jsr .digit
	lda <0,x
	and #$0F
	jsr .digit
	inx
	cpx #lsb(tmp3)+1
	bne .pair
	rts
.digit:	clc
	adc #lsb(glyph('0', 0))
	sta $0002
	st2 #msb(glyph('0', 0))
	rts
	.endp

; ================================================================ player
update_player .proc
	lda <joy
	bit #JOY_LEFT
	beq .right
	lda <player_x
	cmp #PLAYER_LEFT+PLAYER_SPEED
	bcc .right
	sbc #PLAYER_SPEED
	sta <player_x
.right:	lda <joy
	bit #JOY_RIGHT
	beq .up
	lda <player_x
	cmp #PLAYER_RIGHT
	bcs .up
	adc #PLAYER_SPEED
	sta <player_x
.up:	lda <joy
	bit #JOY_UP
	beq .down
	lda <player_y
	cmp #PLAYER_TOP+PLAYER_SPEED
	bcc .down
	sbc #PLAYER_SPEED
	sta <player_y
.down:	lda <joy
	bit #JOY_DOWN
	beq .fire
	lda <player_y
	cmp #PLAYER_BOTTOM
	bcs .fire
	adc #PLAYER_SPEED
	sta <player_y
.fire:	lda <fire_delay
	beq .ready
	dec <fire_delay
	bra .show
.ready:	lda <joy
	and #JOY_I|JOY_II
	beq .show
	call fire_bullet
.show:	ldx #SPR_PLAYER*8
	lda <player_y
	clc
	adc #lsb(spr_y(0))
	sta satb+0,x
	cla
	adc #msb(spr_y(0))
	sta satb+1,x
	lda <player_x
	clc
	adc #lsb(spr_x(0))
	sta satb+2,x
	cla
	adc #msb(spr_x(0))
	sta satb+3,x
	stwx #pattern(PAT_PLAYER), satb+4
	stwx #sattr(0, 1), satb+6
	rts
	.endp

fire_bullet .proc
	ldx #BULLETS-1
.find:	lda bullet_on,x
	beq .take
	dex
	bpl .find
	rts			; all bullets in flight
.take:	lda #1
	sta bullet_on,x
	lda <player_x
	clc
	adc #4
	sta bullet_x,x
	lda <player_y
	sta bullet_y,x
	lda #FIRE_DELAY
	sta <fire_delay
	call sfx_shot
	rts
	.endp

update_bullets .proc
	ldx #BULLETS-1
.next:	txa
	asl a
	asl a
	asl a
	tay			; Y = satb offset of the bullet's sprite
	lda bullet_on,x
	beq .hide
	lda bullet_y,x
	sec
	sbc #BULLET_SPEED
	sta bullet_y,x
	bcs .show
	stz bullet_on,x
.hide:	cla
	sta satb+(SPR_BULLETS*8)+0,y
	sta satb+(SPR_BULLETS*8)+1,y
	bra .step
.show:	clc
	adc #lsb(spr_y(0))
	sta satb+(SPR_BULLETS*8)+0,y
	cla
	adc #msb(spr_y(0))
	sta satb+(SPR_BULLETS*8)+1,y
	lda bullet_x,x
	clc
	adc #lsb(spr_x(0))
	sta satb+(SPR_BULLETS*8)+2,y
	cla
	adc #msb(spr_x(0))
	sta satb+(SPR_BULLETS*8)+3,y
	lda #lsb(pattern(PAT_BULLET))
	sta satb+(SPR_BULLETS*8)+4,y
	lda #msb(pattern(PAT_BULLET))
	sta satb+(SPR_BULLETS*8)+5,y
	lda #lsb(sattr(1, 1))
	sta satb+(SPR_BULLETS*8)+6,y
	lda #msb(sattr(1, 1))
	sta satb+(SPR_BULLETS*8)+7,y
.step:	dex
	bpl .next
	rts
	.endp

; ================================================================ enemies
; spawn_wave: when the wave timer runs out, start the next wave from the
; wave table (eight enemies of four bytes each: type, path, delay, x)
spawn_wave .proc
	dec <wave_timer
	beq .start
	rts
.start:	lda #240
	sta <wave_timer
	lda <wave
	and #WAVES-1
	sta <ptr0
	stz <ptr0+1
	ldx #5			; wave * 32
.times:	asl <ptr0
	rol <ptr0+1
	dex
	bne .times
	addw <ptr0, #wave_table
	call show_story
	inc <wave
	lda <wave
	and #7
	bne .enemies
	call boss_start
	rts
.enemies:
	cly
	clx
.enemy:	lda [ptr0],y
	beq .skip		; type 0: no enemy
	sta enemy_table+EN_TYPE,x
	lda #1
	sta enemy_table+EN_ACTIVE,x
	iny
	lda [ptr0],y
	sta enemy_table+EN_PATH,x
	iny
	lda [ptr0],y
	sta enemy_table+EN_DELAY,x
	iny
	lda [ptr0],y
	sta enemy_table+EN_X,x
	iny
	lda #0
	sta enemy_table+EN_STEP,x
	lda #-16&$FF
	sta enemy_table+EN_Y,x
	lda enemy_table+EN_TYPE,x
	sta enemy_table+EN_HP,x
	bra .next
.skip:	iny
	iny
	iny
	iny
.next:	txa
	clc
	adc #ENEMY_SIZE
	tax
	cpx #8*ENEMY_SIZE
	bne .enemy
	rts
	.endp

; update_enemies: move every enemy one step along its path (a table of
; x and y steps in the Tables bank) and place its sprite
update_enemies .proc
	clx
	stz <tmp0		; sprite number
.next:	lda enemy_table+EN_ACTIVE,x
	beq .hide
	lda enemy_table+EN_DELAY,x
	beq .move
	dec a
	sta enemy_table+EN_DELAY,x
	bra .hide
.move:	lda enemy_table+EN_PATH,x
	and #PATHS-1
	asl a			; the path's entry in path_addresses
	tay
	lda path_addresses,y
	sta <ptr1
	lda path_addresses+1,y
	sta <ptr1+1
	lda enemy_table+EN_STEP,x
	inc a
	and #PATH_STEPS-1
	sta enemy_table+EN_STEP,x
	asl a
	tay
	lda [ptr1],y		; x step
	clc
	adc enemy_table+EN_X,x
	sta enemy_table+EN_X,x
	iny
	lda [ptr1],y		; y step
	clc
	adc enemy_table+EN_Y,x
	sta enemy_table+EN_Y,x
	cmp #SCREEN_H		; on screen, or still coming in from the top
	bcc .show
	cmp #256-16
	bcs .show
	stz enemy_table+EN_ACTIVE,x
.hide:	jsr .sprite_off
	bra .step
.show:	jsr .sprite_on
.step:	inc <tmp0
	txa
	clc
	adc #ENEMY_SIZE
	tax
	cpx #ENEMIES*ENEMY_SIZE
	bne .next
	rts

.sprite_off:
	lda <tmp0
	asl a
	asl a
	asl a
	tay
	cla
	sta satb+(SPR_ENEMIES*8)+0,y
	sta satb+(SPR_ENEMIES*8)+1,y
	rts

.sprite_on:
	lda <tmp0
	asl a
	asl a
	asl a
	tay
	lda enemy_table+EN_Y,x
	clc
	adc #lsb(spr_y(0))
	sta satb+(SPR_ENEMIES*8)+0,y
	cla
	adc #msb(spr_y(0))
	sta satb+(SPR_ENEMIES*8)+1,y
	lda enemy_table+EN_X,x
	clc
	adc #lsb(spr_x(0))
	sta satb+(SPR_ENEMIES*8)+2,y
	cla
	adc #msb(spr_x(0))
	sta satb+(SPR_ENEMIES*8)+3,y
	lda enemy_table+EN_TYPE,x
	asl a
	adc #lsb(pattern(PAT_ENEMY))
	sta satb+(SPR_ENEMIES*8)+4,y
	lda #msb(pattern(PAT_ENEMY))
	sta satb+(SPR_ENEMIES*8)+5,y
	lda #lsb(sattr(2, 1))
	sta satb+(SPR_ENEMIES*8)+6,y
	lda #msb(sattr(2, 1))
	sta satb+(SPR_ENEMIES*8)+7,y
	rts

path_addresses:
	.dw path0, path1, path2, path3, path4, path5, path6, path7
	.endp

; check_collisions: bullets against enemies, enemies against the player
check_collisions .proc
	clx
.enemy:	lda enemy_table+EN_ACTIVE,x
	beq .next
	lda enemy_table+EN_DELAY,x
	bne .next
	ldy #BULLETS-1
.bullet: lda bullet_on,y
	beq .other
	lda bullet_x,y
	sec
	sbc enemy_table+EN_X,x
	bcs .dx
	eor #$FF
	inc a
.dx:	cmp #12
	bcs .other
	lda bullet_y,y
	sec
	sbc enemy_table+EN_Y,x
	bcs .dy
	eor #$FF
	inc a
.dy:	cmp #12
	bcs .other
	lda #0
	sta bullet_on,y		; hit
	dec enemy_table+EN_HP,x
	bne .other
	stz enemy_table+EN_ACTIVE,x
	lda enemy_table+EN_X,x
	sta <tmp1
	lda enemy_table+EN_Y,x
	sta <tmp2
	phx
	phy
	call explosion_start
	lda #$25		; 25 points
	jsr add_score
	ply
	plx
.other:	dey
	bpl .bullet
	; the player
	lda <player_x
	sec
	sbc enemy_table+EN_X,x
	bcs .px
	eor #$FF
	inc a
.px:	cmp #14
	bcs .next
	lda <player_y
	sec
	sbc enemy_table+EN_Y,x
	bcs .py
	eor #$FF
	inc a
.py:	cmp #14
	bcs .next
	stz enemy_table+EN_ACTIVE,x
	call player_hit
.next:	txa
	clc
	adc #ENEMY_SIZE
	tax
	cpx #ENEMIES*ENEMY_SIZE
	beq .done
	jmp .enemy		; too far for a branch
.done:	rts
	.endp

player_hit .proc
	lda <player_x
	sta <tmp1
	lda <player_y
	sta <tmp2
	call explosion_start
	lda #30
	sta <shake
	dec <lives
	bne .alive
	lda #STATE_OVER
	sta <game_state
.alive:	rts
	.endp

; ================================================================ background
update_stars .proc
	ldx #STARS-1
.next:	lda star_y,x
	clc
	adc star_speed,x
	cmp #SCREEN_H
	bcc .keep
	jsr rand8
	sta star_x,x
	cla
.keep:	sta star_y,x
	cpx #24			; only 24 stars have sprites
	bcs .step
	txa
	asl a
	asl a
	asl a
	tay
	lda star_y,x
	clc
	adc #lsb(spr_y(0))
	sta satb+(SPR_STARS*8)+0,y
	cla
	adc #msb(spr_y(0))
	sta satb+(SPR_STARS*8)+1,y
	lda star_x,x
	clc
	adc #lsb(spr_x(0))
	sta satb+(SPR_STARS*8)+2,y
	cla
	adc #msb(spr_x(0))
	sta satb+(SPR_STARS*8)+3,y
	lda #lsb(pattern(PAT_STAR))
	sta satb+(SPR_STARS*8)+4,y
	lda #msb(pattern(PAT_STAR))
	sta satb+(SPR_STARS*8)+5,y
	lda star_speed,x
	and #3
	sta satb+(SPR_STARS*8)+6,y	; the palette follows the speed
	cla
	sta satb+(SPR_STARS*8)+7,y
.step:	dex
	bpl .next
	; scroll the background and shake the screen after a hit
	subw <scroll_y, 1
	lda <shake
	beq .still
	dec <shake
	and #2
.still:	tax
	vdc_select VDC_BXR
	stx $0002
	st2 #0
	vdc_select VDC_BYR
	lda <scroll_y
	sta $0002
	lda <scroll_y+1
	and #1
	sta $0003
	rts
	.endp

; ================================================================ levels
; draw_level_row: when the scroll has moved by eight lines, copy the map row
; that comes into view from the level's bank (mapped at page 3 for the copy)
draw_level_row .proc
	lda <scroll_y
	and #7
	beq .row
	rts
.row:	lda <wave
	lsr a
	lsr a
	lsr a
	lsr a			; a level every sixteen waves
	and #3
	tax
	lda level_banks,x
	tam #3
	lda level_lo,x		; the map's first row
	sta <ptr1
	lda level_hi,x
	sta <ptr1+1
	lda <scroll_y+1		; the map row: (scroll_y / 8) mod 64
	lsr a
	lda <scroll_y
	ror a
	lsr a
	lsr a
	and #63
	sta <tmp2
	sta <tmp0		; 64 bytes a row
	stz <tmp1
	ldx #6
.map:	asl <tmp0
	rol <tmp1
	dex
	bne .map
	addw <ptr1, <tmp0
	lda <tmp2		; the BAT row that scrolls in: the same row modulo 32
	and #31
	sta <text_addr
	stz <text_addr+1
	ldx #5
.bat:	asl <text_addr
	rol <text_addr+1
	dex
	bne .bat
	vdc_select VDC_MAWR
	lda <text_addr
	sta $0002
	lda <text_addr+1
	sta $0003
	vdc_select VDC_VWR
	cly
.cell:	lda [ptr1],y
	sta $0002
	iny
	lda [ptr1],y
	sta $0003
	iny
	cpy #64
	bne .cell
	map_bank bank(sine_table), 3
	rts

level_banks:
	.db bank(level1_map), bank(level2_map), bank(level3_map), bank(level1_map)
level_lo:
	.db lsb(level1_map), lsb(level2_map), lsb(level3_map), lsb(level1_map)
level_hi:
	.db msb(level1_map), msb(level2_map), msb(level3_map), msb(level1_map)
	.endp

; show_story: print the next line of the story in the bottom row
show_story .proc
	lda <wave
	cmp #STORY_LINES
	bcc .line
	rts
.line:	asl a
	tax
	lda story_table,x
	sta <text_ptr
	lda story_table+1,x
	sta <text_ptr+1
	movw <text_addr, #cell(2, 27)
	call print_string
	rts
	.endp

; ================================================================ boss
; Every eighth wave ends with a boss that sways on a sine curve.
BOSS_HP		= 40
boss_x		= enemy_table+EN_X	; the boss uses the first enemy record
boss_y		= enemy_table+EN_Y
boss_hp		= enemy_table+EN_HP

boss_start .proc
	lda #1
	sta enemy_table+EN_ACTIVE
	lda #4
	sta enemy_table+EN_TYPE
	lda #BOSS_HP
	sta boss_hp
	lda #(SCREEN_W-32)/2
	sta boss_x
	lda #-32&$FF
	sta boss_y
	stz enemy_table+EN_STEP
	stz enemy_table+EN_DELAY
	psg_tone 3, $0300, 28
	rts
	.endp

boss_update .proc
	lda enemy_table+EN_TYPE
	cmp #4
	bne .done
	lda enemy_table+EN_ACTIVE
	beq .done
	inc enemy_table+EN_STEP
	ldx enemy_table+EN_STEP
	lda sine_table,x	; -127..127
	cmp #$80
	ror a			; halve it, keeping the sign
	cmp #$80
	ror a
	clc
	adc #(SCREEN_W-32)/2
	sta boss_x
	lda boss_y
	cmp #40
	bcs .fire
	inc boss_y		; move into place
	rts
.fire:	lda <frame
	and #31
	bne .done
	lda boss_x		; a shot from the boss is an enemy of type 1 on path 0
	sta <tmp1
	call boss_shot
.done:	rts
	.endp

boss_shot .proc
	ldx #(ENEMIES-1)*ENEMY_SIZE
.find:	lda enemy_table+EN_ACTIVE,x
	beq .take
	txa
	sec
	sbc #ENEMY_SIZE
	tax
	bne .find		; record 0 is the boss itself
	rts
.take:	lda #1
	sta enemy_table+EN_ACTIVE,x
	sta enemy_table+EN_TYPE,x
	sta enemy_table+EN_HP,x
	stz enemy_table+EN_PATH,x
	stz enemy_table+EN_STEP,x
	stz enemy_table+EN_DELAY,x
	lda <tmp1
	clc
	adc #12
	sta enemy_table+EN_X,x
	lda boss_y
	adc #24
	sta enemy_table+EN_Y,x
	rts
	.endp

; ================================================================ effects
; The explosions share their table and are kept in one bank.
	.procgroup effects

explosion_start .proc
	ldx #BOOMS-1
.find:	lda boom_time,x
	beq .take
	dex
	bpl .find
	rts
.take:	lda #24
	sta boom_time,x
	lda <tmp1
	sta boom_x,x
	lda <tmp2
	sta boom_y,x
	call sfx_boom
	rts
	.endp

explosion_update .proc
	ldx #BOOMS-1
.next:	txa
	asl a
	asl a
	asl a
	tay
	lda boom_time,x
	beq .hide
	dec boom_time,x
	lda boom_y,x
	clc
	adc #lsb(spr_y(0))
	sta satb+(SPR_BOOMS*8)+0,y
	cla
	adc #msb(spr_y(0))
	sta satb+(SPR_BOOMS*8)+1,y
	lda boom_x,x
	clc
	adc #lsb(spr_x(0))
	sta satb+(SPR_BOOMS*8)+2,y
	cla
	adc #msb(spr_x(0))
	sta satb+(SPR_BOOMS*8)+3,y
	lda boom_time,x		; four frames per pattern
	lsr a
	lsr a
	and #7
	asl a
	adc #lsb(pattern(PAT_BOOM))
	sta satb+(SPR_BOOMS*8)+4,y
	lda #msb(pattern(PAT_BOOM))
	sta satb+(SPR_BOOMS*8)+5,y
	lda #lsb(sattr(3, 1))
	sta satb+(SPR_BOOMS*8)+6,y
	lda #msb(sattr(3, 1))
	sta satb+(SPR_BOOMS*8)+7,y
	bra .step
.hide:	cla
	sta satb+(SPR_BOOMS*8)+0,y
	sta satb+(SPR_BOOMS*8)+1,y
.step:	dex
	bpl .next
	rts
	.endp

	.endprocgroup
