; sound/functions.asm - the C-callable sound functions. Tracks 0 to 5 are the music,
; track n on channel n; tracks 6 to 15 hold sound effects, which snd_sfx and snd_noise
; play on a channel. Changes to a playing voice are made with interrupts off, since the
; vertical-blank player writes the same PSG registers.
; not a main file

	.if SND_RAM > SND_RAM_SIZE
	.fail				; the state outgrew its room in startup.asm
	.endif

; _snd_trkreg.2: (track in _al, tune in _bl:_si) registers a tune for track 0 to 15;
; it plays from the next snd_play (music) or snd_sfx (effects). Other tracks are
; ignored. Clobbers A, Y.
_snd_trkreg.2:
	ldy <_al
	cpy #SND_SLOTS
	bcs .out
	php
	sei
	lda <_bl
	sta snd_rbank,y
	lda <_si
	sta snd_rlo,y
	lda <_si+1
	and #$1F			; the driver reads it through page 3
	ora #$60
	sta snd_rhi,y
	plp
.out:	rts

; _snd_trkclr: (track) forgets the tune of track 0 to 15; a music track without a
; tune is silent from the next snd_play. Clobbers A.
_snd_trkclr:
	cpx #SND_SLOTS
	bcs .out
	stz snd_rhi,x
.out:	rts

; _snd_play: () starts every registered music track from its beginning (volume 15,
; waveform 1); tracks without a tune stay silent. Clobbers A, X, Y.
_snd_play:
	php
	sei
	tma #3
	pha
	ldx #5
.track:	stz snd_on,x
	stz snd_key,x
	lda snd_rhi,x
	beq .apply
	txa
	sta snd_slot,x
	jsr __snd_rewind
	lda #1
	sta snd_on,x
.apply:	jsr __snd_apply_own
	dex
	bpl .track
	pla
	tam #3
	plp
	rts

; _snd_stop: () silences the music; effects play on. Clobbers A, X, Y.
_snd_stop:
	php
	sei
	ldx #5
.track:	stz snd_on,x
	stz snd_key,x
	jsr __snd_apply_own
	dex
	bpl .track
	plp
	rts

; _snd_playing: () returns 1 while a music track plays, else 0.
; Clobbers A, X.
_snd_playing:
	ldx #5
.track:	lda snd_on,x
	bne .yes
	dex
	bpl .track
	jmp __ret0
.yes:	jmp __ret1

; _snd_loop: (on) non-zero: music tracks start again at their end; 0 (the
; default): each stops there. Clobbers A.
_snd_loop:
	stx snd_loop
	ora snd_loop
	sta snd_loop
	rts

; _snd_volume: (volume) master volume of all channels, 0 (silent) to 15 (the
; default); more counts as 15. Clobbers A, X.
_snd_volume:
	cmp #0
	bne .max
	cpx #16
	bcc .set
.max:	ldx #15
.set:	stx snd_master
	txa
	asl a
	asl a
	asl a
	asl a
	ora snd_master			; both sides
	sta psg_main
	rts

; _snd_sfx: (channel, track) plays the effect registered at track (6 to 15) on
; channel 0 to 5 once; the channel's music goes on in silence meanwhile and
; is heard again when the effect ends. _snd_noise: the same as noise, on
; channels 4 and 5 (elsewhere as tones): the higher the note, the higher the
; hiss. Clobbers A, X, Y.
_snd_sfx:
	cly
	bra __snd_fx_c
_snd_noise:
	ldy #1
__snd_fx_c:
	lda [__stack]			; the channel
	jsr __snd_fx
	jmp __drop2

; __snd_fx: the same for assembler programs: A = channel, X = track, Y = 0 for
; tones or 1 for noise. A channel, or a track without a tune, out of range does
; nothing. Clobbers A, X, Y.
__snd_fx:
	cmp #6
	bcs .out
	cpx #SND_SLOTS
	bcs .out
	pha
	lda snd_rhi,x
	beq .none
	sty <__save			; noise or not
	stx <__save+1			; track
	pla
	adc #6				; its effect voice (carry clear)
	tax
	php
	sei
	tma #3
	pha
	lda <__save+1
	sta snd_slot,x
	jsr __snd_rewind
	lda <__save
	sta snd_noise,x
	lda #1
	sta snd_on,x
	jsr __snd_apply
	pla
	tam #3
	plp
	rts
.none:	pla
.out:	rts
