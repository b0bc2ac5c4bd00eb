; audio.asm - CD audio: the tracks of the disc, playing them, pausing.
; not a main file
;
; Tracks are numbered as on the disc (1 to 99); minutes, seconds and frames
; (75 a second) count from the start of the disc. Every routine returns 0 when
; the drive took the order, CD_NOPART (1) when there is no such track or the
; time is not one, CD_FAILED (2) when the drive refused.

	.bss
__cd_info:	.ds 4			; what CD_DINFO answers
__cd_mode:	.ds 1			; how the drive plays: 1 repeat, 3 once
	.code

; A (0 to 99) in binary-coded decimal. Clobbers X.
__cd_bcd:
	ldx #$FF
.tens:	inx
	sec
	sbc #10
	bcs .tens
	adc #10
	sta <__temp2
	txa
	asl a
	asl a
	asl a
	asl a
	ora <__temp2
	rts

; A from binary-coded decimal to binary. Clobbers __temp2.
__cd_unbcd:
	pha
	and #$0F
	sta <__temp2
	pla
	lsr a
	lsr a
	lsr a
	lsr a
	tax
	lda <__temp2
	clc
	bra .go
.add:	adc #10
.go:	dex
	bpl .add
	rts

; The drive's table of contents, question _al (0: first and last track; 1: the
; end of the disc; 2: the start of track _ah, BCD) into __cd_info. Returns Z
; set when it answered. Clobbers the fastcall registers.
__cd_dinfo:
	lda #low(__cd_info)
	sta <_bl
	lda #high(__cd_info)
	sta <_bh
	ldy #CD_DINFO
	jmp __card_call

; C clear when track A (binary) is on the disc, with A = it in BCD; C set when
; it is not or the drive did not answer. Clobbers the fastcall registers.
__cd_track:
	cmp #100
	bcs .no
	jsr __cd_bcd
	pha
	stz <_al
	jsr __cd_dinfo
	bne .gone
	pla
	cmp __cd_info			; first <= track <= last
	bcc .no
	cmp __cd_info+1
	beq .yes
	bcs .no
.yes:	clc
	rts
.gone:	pla
.no:	sec
	rts

; cd_trkinfo(track, &minute, &second, &frame): where track `track` starts, in
; minutes, seconds and frames from the start of the disc, into three chars.
; Takes _ax and the addresses in _cx, _dx, _bp. Returns 0 for an audio track,
; 4 for a data track, -1 when there is no such track (nothing is written then).
; Clobbers the fastcall registers and __temp, __temp2.
_cd_trkinfo.4:
	lda <_ah
	bne .none
	tii _cx, __save, 4		; the addresses outlive the card's registers
	lda <_al
	jsr __cd_track
	bcs .none
	sta <_ah
	lda #2
	sta <_al
	jsr __cd_dinfo
	bne .none
	cly
	lda __cd_info
	jsr __cd_unbcd
	sta [__save]
	lda __cd_info+1
	jsr __cd_unbcd
	sta [__save+2],y
	lda __cd_info+2
	jsr __cd_unbcd
	sta [_bp],y
	lda __cd_info+3
	and #4
	tax
	cla
	rts
.none:	ldx #$FF
	txa
	rts

; cd_playtrk(from, to, mode): plays the tracks `from` to `to`, both included,
; then stops; mode 1 plays them again and again, any other once. Takes _bx,
; _cx and the mode in the primary; returns 0, CD_NOPART or CD_FAILED.
; Clobbers the fastcall registers and __temp, __temp2, __save.
_cd_playtrk.3:
	jsr __cd_playmode
	lda <_bh
	ora <_ch
	bne .none
	lda <_cl
	cmp <_bl
	bcc .none			; the range runs backwards
	sta <__save
	lda <_bl
	sta <__save+1
	jsr __cd_track			; (the first track, checked)
	bcs .none
	sta <__save+1
	lda <__save
	jsr __cd_track			; the last; its end: the next track's start
	bcs .none
	lda <__save
	inc a
	jsr __cd_track
	bcs .toend
	sta <_cl
	lda #$80			; a track's start
	bra .play
.toend:	lda #1				; the last track on the disc: the end of the disc
	sta <_al
	jsr __cd_dinfo
	bne .fail
	lda __cd_info
	sta <_cl
	lda __cd_info+1
	sta <_ch
	lda __cd_info+2
	sta <_dl
	lda #$40			; minutes, seconds, frames
.play:	ora __cd_mode
	sta <_dh
	lda <__save+1
	sta <_al
	lda #$80
	sta <_bh
	ldy #CD_PLAY
	jsr __card_call
	bne .fail
	jmp __cd_done
.none:	jmp __cd_nopart
.fail:	jmp __cd_unread

__cd_playmode:				; the primary: 1 repeat, else once
	cmp #0
	bne .once
	cpx #1
	bne .once
	lda #1
	bra .set
.once:	lda #3
.set:	sta __cd_mode
	rts

; cd_playmsf(minute, second, frame, to minute, to second, to frame, mode): plays
; from one time of the disc to another, then stops; mode 1 plays it again and
; again, any other once. Takes _al, _ah, _bl, _cl, _ch, _dl and the mode in the
; primary; returns 0, CD_NOPART (not a time: seconds above 59, frames above 74,
; minutes above 99) or CD_FAILED. Clobbers the fastcall registers and __temp2.
_cd_playmsf.7:
	jsr __cd_playmode
	ldx #_al-_al			; the start, then the end
	jsr .bcd
	bcs .none
	ldx #_cl-_al
	jsr .bcd
	bcs .none
	lda #$40			; minutes, seconds, frames
	sta <_bh
	ora __cd_mode
	sta <_dh
	ldy #CD_PLAY
	jsr __card_call
	bne .fail
	jmp __cd_done
.none:	jmp __cd_nopart
.fail:	jmp __cd_unread
.bcd:	lda <_al+2,x			; frame: the third register of the three
	cmp #75
	bcs .out
	phx
	jsr __cd_bcd
	plx
	sta <_al+2,x
	lda <_al+1,x
	cmp #60
	bcs .out
	phx
	jsr __cd_bcd
	plx
	sta <_al+1,x
	lda <_al,x
	cmp #100
	bcs .out
	phx
	jsr __cd_bcd
	plx
	sta <_al,x
	clc
.out:	rts

; cd_pause(): stops the CD audio where it is; cd_playtrk or cd_playmsf starts
; it again. Returns 0, or CD_FAILED when the drive refused (nothing playing).
; Clobbers the fastcall registers.
_cd_pause:				; ()
	ldy #CD_PAUSE
	jsr __card_call
	bne .fail
	jmp __cd_done
.fail:	jmp __cd_unread
