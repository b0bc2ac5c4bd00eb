; joypad.asm - the pads, as the interrupt reads them at every vertical blank:
; pads 0 to 4 through the multi-tap. A byte per pad, bit set = pressed:
; 7 left, 6 down, 5 right, 4 up, 3 run, 2 select, 1 II, 0 I.
; not a main file

__pad_x:				; C set when X is no pad (5 or more)
	cpx #5
	rts

_joy:					; (pad 0 to 4): its buttons now
	jsr __pad_x
	bcc .1
	jmp __ret0
.1:	lda __joy,x
	tax
	cla
	rts

_joytrg:				; (pad): buttons pressed since the last joytrg of that pad
	jsr __pad_x
	bcc .1
	jmp __ret0
.1:	php
	sei
	lda __joynew,x
	stz __joynew,x
	plp
	tax
	cla
	rts

; get_joy_events(pad), get_joy_events(pad, keep): the buttons pressed (low byte)
; and released (high byte) since the last call for that pad that did not keep
; them. A keep that is not 0 leaves them for the next call.
_get_joy_events.1:
	cla
	bra __joy_events
_get_joy_events.2:
	txa
	ldx <_al
__joy_events:
	sta <__temp
	jsr __pad_x
	bcc .1
	jmp __ret0
.1:	php
	sei
	lda __joyev+5,x
	sta <__temp+1
	lda __joyev,x
	ldy <__temp
	bne .keep
	stz __joyev,x
	stz __joyev+5,x
.keep:	plp
	tax
	lda <__temp+1
	rts

; set_joy_callback(pad, buttons, on, function): while on is not 0, the function
; (a C function without arguments) is called from the interrupt in the frame
; when the buttons of the pad are all held and one of them was not before. It
; runs with interrupts off and should be short; the registers of the library
; are kept for the code it interrupted. on = 0 removes it.
_set_joy_callback.4:
	php
	sei
	lda <_ah
	sta __jcb
	lda <_dl
	sta __jcb+1
	lda <_al
	sta __jcb+2
	lda <_bl
	sta __jcb+3
	lda <_si
	sta __jcb+4
	lda <_si+1
	sta __jcb+5
	plp
	rts

__joy_callback:				; from the interrupt
	lda __jcb			; not again while it runs
	bmi .done
	ora #$80
	sta __jcb
	tii zp_base, __jcb_zp, 56
	dec <__stack+1			; its stack 256 bytes down: a push or release it
					; interrupted may have moved only one byte of __stack
	tma #5				; C functions run in page 5
	pha
	lda __jcb+3
	tam #5
	lda __jcb+4
	sta <__fcall
	lda __jcb+5
	sta <__fcall+1
	jsr .go
	pla
	tam #5
	tii __jcb_zp, zp_base, 36	; not the control register, the frame counter, the pad state
	tii __jcb_zp+45, zp_base+45, 9	; the current sprite and the scratch of the library
	lda __jcb
	and #$7F
	sta __jcb
.done:	rts
.go:	jmp [__fcall]
