; sound/driver.asm - the player that runs at every vertical blank.
; not a main file
;
; Register facts from public hardware documentation: the PSG registers $0800 to $0809
; and how to load a waveform (mednafen's src/hw_sound/pce_psg/pce_psg.cpp, geargrafx's
; src/huc6280_psg.cpp): a channel's period P gives 3579545 / (32 * P) Hz, which is
; exactly the period the .mml directive writes (254 for A4, 440 Hz).
;
; Twelve voices read byte code: voices 0 to 5 are the music tracks, one per channel;
; voices 6 to 11 are sound effects on channels 0 to 5. While an effect voice plays,
; it owns its channel; the music voice of that channel goes on reading its notes in
; silence and gets the channel back when the effect ends.
;
; Ticks: a quarter note lasts (256 - tempo) * 45 / 128 ticks (fractions carried from
; note to note by the assembler), so 120 quarter notes a minute at T120 want
; 95.625 ticks a second: 51/32 ticks at each frame give 95.71 at the console's 60.05.

SND_VOICES	.equ 12
SND_SLOTS	.equ 16			; registered tunes: 0 to 5 music, 6 to 15 effects
SND_TICKS	.equ 51			; ticks per frame, in 32nds

psg_ch		.equ $0800
psg_main	.equ $0801
psg_lo		.equ $0802
psg_hi		.equ $0803
psg_ctrl	.equ $0804
psg_pan		.equ $0805
psg_wave	.equ $0806
psg_noise	.equ $0807
psg_lfo		.equ $0809

; State of the voices, one byte each, indexed by the voice (__snd in startup.asm).
snd_bank	.equ __snd			; bank and address of the next byte; the
snd_lo		.equ snd_bank+SND_VOICES	; address is in the $6000 window
snd_hi		.equ snd_lo+SND_VOICES
snd_wait	.equ snd_hi+SND_VOICES		; ticks to wait before the next byte, less one
snd_on		.equ snd_wait+SND_VOICES	; 0: silent and reads nothing; 1: plays
snd_vol		.equ snd_on+SND_VOICES		; volume 0 to 15
snd_wave	.equ snd_vol+SND_VOICES		; waveform 1 to 3
snd_plo		.equ snd_wave+SND_VOICES	; period of the current note
snd_phi		.equ snd_plo+SND_VOICES
snd_key		.equ snd_phi+SND_VOICES		; 1 while a note sounds, $80 for the silent first tick
						; of a note that follows another, 0 silent
snd_noise	.equ snd_key+SND_VOICES		; effects: non-zero plays noise
snd_slot	.equ snd_noise+SND_VOICES	; the registered tune it started from
; registered tunes, indexed by the slot
snd_rbank	.equ snd_slot+SND_VOICES
snd_rlo		.equ snd_rbank+SND_SLOTS
snd_rhi		.equ snd_rlo+SND_SLOTS
snd_chwave	.equ snd_rhi+SND_SLOTS		; waveform loaded in each channel (6)
snd_loop	.equ snd_chwave+6		; non-zero: music starts again at its end
snd_master	.equ snd_loop+1			; master volume 0 to 15
snd_frac	.equ snd_master+1		; tick fraction, in 32nds
snd_ends	.equ snd_frac+1			; ends met while reading one voice
snd_tmp		.equ snd_ends+1
SND_RAM		.equ snd_tmp+1-__snd

; __snd_init: channels off and centred, LFO off, master volume 15.
; Takes nothing; clobbers A, X.
__snd_init:
	ldx #5
.ch:	stx psg_ch
	stz psg_ctrl
	stz psg_noise
	lda #$FF
	sta psg_pan
	dex
	bpl .ch
	stz psg_lfo
	lda #15
	sta snd_master
	lda #$FF
	sta psg_main
	rts

; __snd_frame: the vertical-blank part; plays 1 or 2 ticks of every voice.
; Takes nothing; clobbers A, X, Y, __snd_ptr; keeps the mapping of page 3.
__snd_frame:
	tma #3
	pha
	lda snd_frac
	clc
	adc #SND_TICKS
.tick:	cmp #32
	bcc .done
	sbc #32				; carry is set
	sta snd_frac
	jsr __snd_tick
	lda snd_frac
	bra .tick
.done:	sta snd_frac
	pla
	tam #3
	rts

; __snd_tick: one tick of every voice. Clobbers A, X, Y, __snd_ptr and page 3.
__snd_tick:
	ldx #SND_VOICES-1
.voice:	lda snd_on,x
	beq .next
	lda snd_wait,x
	beq .read
	dec snd_wait,x
	lda snd_key,x			; the break before the note is over
	bpl .next
	lda #1
	sta snd_key,x
	jsr __snd_apply_own
	bra .next
.read:	stz snd_ends
	lda snd_bank,x
	tam #3
	lda snd_lo,x
	sta <__snd_ptr
	lda snd_hi,x
	sta <__snd_ptr+1
	jsr __snd_events
	lda <__snd_ptr
	sta snd_lo,x
	lda <__snd_ptr+1
	sta snd_hi,x
.next:	dex
	bpl .voice
	rts

; __snd_get: A = the byte at __snd_ptr, which advances (into the next bank at $8000).
; Takes page 3 mapped to voice X's bank; X stays.
__snd_get:
	lda [__snd_ptr]
	inc <__snd_ptr
	beq .page
	rts
.page:	inc <__snd_ptr+1
	bpl .out
	pha
	lda #$60
	sta <__snd_ptr+1
	inc snd_bank,x
	lda snd_bank,x
	tam #3
	pla
.out:	rts

; __snd_events: voice X reads bytes from __snd_ptr up to a duration (5, d) or the
; end, then sends what they changed to its channel once. Clobbers A, Y; X stays.
__snd_events:
	jsr __snd_get
	cmp #5
	beq .wait
	cmp #4
	beq .period
	cmp #3
	beq .volume
	cmp #2
	beq .keyon
	cmp #1
	beq .keyoff
	cmp #20
	bcc .end			; 0, or a byte no tune holds
	cmp #23
	bcs .end
	sbc #18				; carry is clear: 20 to 22 give 1 to 3
	sta snd_wave,x
	lda snd_key,x			; keys on, but keeps a break asked for
	bmi __snd_events
.keyon:	lda #1
	bra .key
.keyoff:
	cla
.key:	sta snd_key,x
	bra __snd_events
.volume:
	jsr __snd_get
	and #$0F
	sta snd_vol,x
	bra __snd_events
.period:
	jsr __snd_get
	sta snd_plo,x
	jsr __snd_get
	sta snd_phi,x
	lda snd_key,x			; a note straight after a note is heard apart: its
	beq __snd_events		; first tick is silent, unless a key-on (a tie) follows
	lda #$80
	sta snd_key,x
	bra __snd_events
.wait:	jsr __snd_get
	sta snd_wait,x
	bne .apply
	lda snd_key,x			; a note of one tick keeps it
	bpl .apply
	lda #1
	sta snd_key,x
.apply:	jmp __snd_apply_own
.end:	inc snd_ends			; a tune of no duration would loop here for ever
	lda snd_ends
	cmp #2
	bcs .stop
	cpx #6
	bcs .stop			; effects play once
	lda snd_loop
	beq .stop
	ldy snd_slot,x
	lda snd_rhi,y			; snd_trkclr took the tune away meanwhile
	beq .stop
	jsr __snd_rewind
	lda snd_lo,x
	sta <__snd_ptr
	lda snd_hi,x
	sta <__snd_ptr+1
	jmp __snd_events
.stop:	stz snd_on,x
	stz snd_key,x
	cpx #6
	bcc .own
	txa				; an effect ends: the channel's music comes back
	sbc #6
	tax
	jsr __snd_apply_own
	txa
	adc #6				; carry is clear after __snd_apply_own
	tax
	rts
.own:	jmp __snd_apply_own

; __snd_rewind: voice X starts again at its tune's first byte, with the defaults
; (volume 15, waveform 1, silent). Clobbers A, Y; maps page 3 to the tune's bank.
__snd_rewind:
	ldy snd_slot,x
	lda snd_rbank,y
	sta snd_bank,x
	tam #3
	lda snd_rlo,y
	sta snd_lo,x
	lda snd_rhi,y
	sta snd_hi,x
	stz snd_wait,x
	stz snd_key,x
	lda #15
	sta snd_vol,x
	lda #1
	sta snd_wave,x
	rts

; __snd_apply_own: when voice X owns its channel, sends its state to the PSG.
; Music voices 0 to 5 own it unless the effect voice X+6 plays.
; Clobbers A, Y; X stays; carry clear.
__snd_apply_own:
	cpx #6
	bcs __snd_apply
	lda snd_on+6,x
	beq __snd_apply
	clc
	rts

; __snd_apply: voice X's waveform, period, noise and volume to its channel.
; Clobbers A, Y; X stays; carry clear.
__snd_apply:
	txa
	cmp #6
	bcc .ch
	sbc #6
.ch:	sta psg_ch
	tay
	lda snd_wave,x
	cmp snd_chwave,y
	beq .period
	sta snd_chwave,y
	stz psg_ctrl			; the wave memory takes samples only while
	lda #$40			; the channel is off; leaving direct output
	sta psg_ctrl			; sets its index back to 0
	stz psg_ctrl
	lda snd_wave,x
	cmp #2
	beq .w2
	bcs .w3
	tin __snd_waves, psg_wave, 32
	bra .period
.w2:	tin __snd_waves+32, psg_wave, 32
	bra .period
.w3:	tin __snd_waves+64, psg_wave, 32
.period:
	lda snd_plo,x
	sta psg_lo
	lda snd_phi,x
	sta psg_hi
	lda snd_key,x
	and snd_noise,x
	beq .tone
	; noise: the higher the note, the higher the hiss: noise frequency
	; 31 - period / 16, and 0 for the periods of 512 and more (octave 3 down)
	lda snd_phi,x
	cmp #2
	bcs .low
	asl a
	asl a
	asl a
	asl a
	sta snd_tmp
	lda snd_plo,x
	lsr a
	lsr a
	lsr a
	lsr a
	ora snd_tmp
	eor #31				; 31 - n, n up to 31
	bra .noise
.low:	cla
.noise:	ora #$80
.tone:	sta psg_noise
	lda snd_key,x
	cmp #1
	bne .mute			; silent or in the break before a note
	lda snd_vol,x
	beq .off
	asl a
	ora #$81			; on, volume 3 to 31
.off:	sta psg_ctrl
	clc
	rts
.mute:	cla
	bra .off
