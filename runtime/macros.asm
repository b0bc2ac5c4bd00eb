; macros.asm - the instruction macros that C programs compiled by keldra are written in.
; not a main file
;
; The primary register is X (low byte) and A (high byte); stores of the low byte
; therefore read X. The software stack pointer __stack points at the last byte
; pushed and grows downwards. None of these macros needs a register saved
; around it: Y is scratch everywhere.
;
; The short forms (stack loads and stores, tests) are written out in place: a
; call and its return cost 14 cycles, more than they do. Pushes and the
; operators with the stack stay calls unless the program asks for them in place
; with `#asmdef INLINE_STACK 1` (C) or `INLINE_STACK = 1` before startup.asm: a
; fifth fewer frames, but the C code grows to about twice its size, and such a
; push checks the stacks only when it takes the software stack into a new page
; (see __stack_down).

	.ifndef INLINE_STACK
INLINE_STACK = 0
	.endif

; zp_op OP,LOC: OP on a fixed location, with zero-page addressing when LOC is a
; constant that lies in the zero page (library registers are constants).
zp_op	.macro			; \3, when given, is a byte offset from \2
	.if \?2 = 3
	 .if ((\2) & $FF00) = $2000
	  .if \# = 3
	\1 <\2+\3
	  .else
	\1 <\2
	  .endif
	 .else
	  .if \# = 3
	\1 \2+\3
	  .else
	\1 \2
	  .endif
	 .endif
	.else
	 .if \# = 3
	\1 \2+\3
	 .else
	\1 \2
	 .endif
	.endif
	.endm

; ---- loads and stores --------------------------------------------------------

__ldb	.macro			; primary = byte variable (char is unsigned)
	zp_op ldx,\1
	cla
	.endm

__ldbp	.macro			; primary = byte at [__ptr]
	lda [__ptr]
	tax
	cla
	.endm

__ldw	.macro			; primary = word variable (video_data reads the VDC)
	zp_op ldx,\1
	zp_op lda,\1,1
	.endm

; The value of a C function (page 5, in one of the banks the C code is packed
; into) carries that bank: address bits 0 to 12, and in bits 13 to 15 the bank
; counted from the first C bank (0 to 4). __calls maps it back. Anything else
; keeps its address.
__fnptr	.func (PAGE(\1)=5)*(((\1)&$1FFF)|((BANK(\1)-BANK(__first_proc))<<13))+(PAGE(\1)<>5)*(\1)
; Its high byte, out of the byte's range (an error) for a function past those five banks.
__fnhigh	.func high(__fnptr(\1))+((PAGE(\1)=5)&(BANK(\1)-BANK(__first_proc)>4))*256

__ldwi	.macro			; primary = constant or address
	.if \?1 = 6
	ldx #low(__fnptr(\1))
	lda #__fnhigh(\1)	; error here: a function used as a value must lie in the first five banks of C code
	.else
	ldx #low(\1)
	lda #high(\1)
	.endif
	.endm

__ldwa	.macro			; primary = an address as it is (a table in the running bank)
	ldx #low(\1)
	lda #high(\1)
	.endm

__ldwp	.macro			; primary = word at [__ptr]
	lda [__ptr]
	tax
	ldy #1
	lda [__ptr],y
	.endm

__stw	.macro			; store the primary (low byte first: the VDC port wants that)
	zp_op stx,\1
	zp_op sta,\1,1
	.endm

__stbps	.macro			; pop an address, store the low byte there
	jsr __stbps_r
	.endm

__stwps	.macro			; pop an address, store the primary there
	jsr __stwps_r
	.endm

; ---- arithmetic --------------------------------------------------------------

__addwi	.macro
	.if (\1) = 1
	inx
	bne *+3
	inc a
	.else
	 .if ((\1) & $FF) = 0
	clc
	adc #high(\1)
	 .else
	sax
	clc
	adc #low(\1)
	sax
	adc #high(\1)
	 .endif
	.endif
	.endm

__subwi	.macro
	.if (\1) = 1
	cpx #0
	bne *+3
	dec a
	dex
	.else
	sax
	sec
	sbc #low(\1)
	sax
	sbc #high(\1)
	.endif
	.endm

__addws	.macro			; primary = popped word + primary
	.if INLINE_STACK
	sax
	clc
	adc [__stack]
	sax
	ldy #1
	adc [__stack],y
	__drop2i
	.else
	jsr __addws_r
	.endif
	.endm

__subws	.macro			; primary = popped word - primary
	.if INLINE_STACK
	stx <__temp
	sta <__temp+1
	lda [__stack]
	sec
	sbc <__temp
	tax
	ldy #1
	lda [__stack],y
	sbc <__temp+1
	__drop2i
	.else
	jsr __subws_r
	.endif
	.endm

__orws	.macro
	__logws ora,__orws_r
	.endm

__eorws	.macro
	__logws eor,__eorws_r
	.endm

__andws	.macro
	__logws and,__andws_r
	.endm

__logws	.macro			; primary = popped word \1 primary (\2: the same as a routine)
	.if INLINE_STACK
	sax
	\1 [__stack]
	sax
	ldy #1
	\1 [__stack],y
	__drop2i
	.else
	jsr \2
	.endif
	.endm

__drop2i	.macro			; release one word in place; A, X stay
	ldy <__stack
	iny
	iny
	sty <__stack
	cpy #2
	bcs *+4
	inc <__stack+1
	.endm

__aslw	.macro
	sax
	asl a
	sax
	rol a
	.endm

__aslws	.macro			; the word on top of the stack <<= 1
	jsr __aslws_r
	.endm

__asrw	.macro			; arithmetic: the sign bit stays
	cmp #$80
	ror a
	sax
	ror a
	sax
	.endm

__comw	.macro
	sax
	eor #$FF
	sax
	eor #$FF
	.endm

__negw	.macro
	jsr __negw_r
	.endm

__boolw	.macro
	jsr __boolw_r
	.endm

__notw	.macro
	jsr __notw_r
	.endm

; ---- the software stack ------------------------------------------------------

__addmi	.macro			; __stack += \1 (the second operand is always __stack)
	.if (\1) = 2
	jsr __drop2
	.else
	 .if ((\1) > 0) & ((\1) < 256)
	ldy #\1
	jsr __release_y
	 .else
	  .if ((\1) < 0) & ((\1) > -256)
	ldy #-(\1)
	jsr __reserve_y			; checks both stacks
	  .else
	ldy #low(\1)
	sty <__temp
	ldy #high(\1)
	jsr __addmi_w
	  .endif
	 .endif
	.endif
	.endm

__pushw	.macro			; push the primary; both bytes stay
	.if INLINE_STACK
	ldy <__stack
	cpy #2
	bcs *+5
	jsr __stack_down		; into the page below: checks the stacks
	dey
	dey
	sty <__stack
	sax
	sta [__stack]
	sax
	ldy #1
	sta [__stack],y
	.else
	jsr __pushw_r
	.endif
	.endm

__popw	.macro			; drop one word, the primary stays
	.if INLINE_STACK
	__drop2i
	.else
	jsr __drop2
	.endif
	.endm

__calls	.macro			; call through the address that lies \1 bytes up the stack
	ldy #\1
	jsr __calls_r
	.endm

; ---- tests and jumps ---------------------------------------------------------

__tstw	.macro			; Z = (primary == 0); the primary stays
	cpx #0
	bne *+4
	cmp #0
	.endm

__lbra	.macro
	jmp \1
	.endm

__lbeq	.macro
	bne *+5
	jmp \1
	.endm

__lbne	.macro
	beq *+5
	jmp \1
	.endm

; ---- stack-relative forms (offsets from __stack) -------------------------------
; Offsets up to 255 are reached through [__stack],y in place; beyond one byte
; they go through __lea_big and __ptr.

__ldb_s	.macro
	.if (\1) < 256
	 .if (\1) <> 0
	ldy #\1
	lda [__stack],y
	 .else
	lda [__stack]
	 .endif
	tax
	cla
	.else
	__big_ptr \1
	__ldbp
	.endif
	.endm

__ldw_s	.macro
	.if (\1) < 255
	 .if (\1) <> 0
	ldy #\1
	lda [__stack],y
	tax
	iny
	 .else
	lda [__stack]
	tax
	ldy #1
	 .endif
	lda [__stack],y
	.else
	__big_ptr \1
	__ldwp
	.endif
	.endm

__lea_s	.macro			; primary = address of stack offset \1
	.if (\1) < 256
	ldy #\1
	jsr __lea_s_r
	.else
	lda #low(\1)
	ldy #high(\1)
	jsr __lea_big
	.endif
	.endm

__pea_s	.macro			; push the address of stack offset \1
	__lea_s \1
	jsr __pushw_r
	.endm

__stb_s	.macro
	.if (\1) < 256
	sax
	ldy #\1
	sta [__stack],y
	sax
	.else
	pha
	phx
	__big_ptr \1
	plx
	pla
	sax
	sta [__ptr]
	sax
	.endif
	.endm

__stw_s	.macro
	.if (\1) < 255
	ldy #\1
	sax
	sta [__stack],y
	sax
	iny
	sta [__stack],y
	.else
	pha
	phx
	__big_ptr \1
	plx
	pla
	jsr __stw_ptr
	.endif
	.endm

__stbi_s	.macro			; byte constant \1 to stack offset \2; primary = \1
	ldx #low(\1)
	__stb_s \2
	lda #high(\1)
	.endm

__stwi_s	.macro			; word constant \1 to stack offset \2; primary = \1
	ldx #low(\1)
	lda #high(\1)
	__stw_s \2
	.endm

__addw_s	.macro			; primary += word at stack offset \1
	.if (\1) < 255
	ldy #\1
	sax
	clc
	adc [__stack],y
	sax
	iny
	adc [__stack],y
	.else
	pha
	phx
	__big_ptr \1
	plx
	pla
	jsr __addw_ptr
	.endif
	.endm

__incw_s	.macro			; word at stack offset \1 += 1; the primary stays
	.if (\1) < 255
	ldy #\1
	jsr __incw_s_r
	.else
	pha
	phx
	__big_ptr \1
	plx
	pla
	jsr __incw_ptr
	.endif
	.endm

__ldb_p	.macro			; primary = byte at the address in the primary
	stx <__ptr
	sta <__ptr+1
	lda [__ptr]
	tax
	cla
	.endm

__big_ptr	.macro			; __ptr = address of a stack offset above 255
	lda #low(\1)
	ldy #high(\1)
	jsr __lea_big
	stx <__ptr
	sta <__ptr+1
	.endm

; ---- fastcall arguments on the hardware stack ------------------------------------
; Stack arguments are pushed in order, so the first lies deepest; the callee
; takes them off with __fc_take.

__phb	.macro
	txa
	pha
	.endm

__phw	.macro			; high byte at the higher position
	pha
	txa
	pha
	.endm

; ---- far data (bank and address) -------------------------------------------------

__farptr	.macro			; \2 = bank of \1, \3 = address of \1
	lda #bank(\1)
	zp_op sta,\2
	lda #low(\1)
	zp_op sta,\3
	lda #high(\1)
	zp_op sta,\3,1
	.endm

__farptr_i	.macro			; far pointer to element [primary] of far array \1
	sax
	clc
	adc #low(\1)
	sax
	adc #high((\1) & $1FFF)
	ldy #bank(\1)
	jsr __far_norm
	.if \# = 3
	zp_op sty,\2
	zp_op stx,\3
	zp_op sta,\3,1
	.else
	sty <__fbank
	stx <__fptr
	sta <__fptr+1
	.endif
	.endm

__farptr_get	.macro			; the primary points at a word bank and a word address
	stx <__ptr
	sta <__ptr+1
	lda [__ptr]
	zp_op sta,\1
	ldy #2
	lda [__ptr],y
	zp_op sta,\2
	iny
	lda [__ptr],y
	zp_op sta,\2,1
	.endm

__fgetb	.macro			; primary = byte at __fbank:__fptr
	jsr __fgetb_r
	.endm

; ---- 32-bit arguments: a low word and a high word ----------------------------------

; A 32-bit argument reaches a routine either as a value in two registers (a
; constant or an int variable) or as the address of a number in the primary
; (an array or a pointer). So that the routine need not know which, the value
; forms also leave the address of their low word in the primary when the two
; registers lie one after the other, as _ax and _bx do.
__ldd_addr	.macro
	.if (\2) = (\1)+2
	ldx #low(\1)
	lda #high(\1)
	.endif
	.endm

__ldd_i	.macro
	lda #low(\1)
	zp_op sta,\2
	lda #high(\1)
	zp_op sta,\2,1
	lda #low((\1) >> 16)
	zp_op sta,\3
	lda #high((\1) >> 16)
	zp_op sta,\3,1
	__ldd_addr \2,\3
	.endm

__ldd_b	.macro
	lda \1
	zp_op sta,\2
	cla
	zp_op sta,\2,1
	zp_op sta,\3
	zp_op sta,\3,1
	__ldd_addr \2,\3
	.endm

__ldd_w	.macro
	lda \1
	zp_op sta,\2
	lda \1+1
	zp_op sta,\2,1
	cla
	zp_op sta,\3
	zp_op sta,\3,1
	__ldd_addr \2,\3
	.endm

__ldd_s_b	.macro
	ldy #\1
	lda [__stack],y
	zp_op sta,\2
	cla
	zp_op sta,\2,1
	zp_op sta,\3
	zp_op sta,\3,1
	__ldd_addr \2,\3
	.endm

__ldd_s_w	.macro
	ldy #\1
	lda [__stack],y
	zp_op sta,\2
	iny
	lda [__stack],y
	zp_op sta,\2,1
	cla
	zp_op sta,\3
	zp_op sta,\3,1
	__ldd_addr \2,\3
	.endm

; ---- graphics pseudo-functions -------------------------------------------------------

_set_bgpal	.macro			; palettes \1 .. from far data \2, \3 of them
	lda #low(\1)
	sta <_al
	__farptr \2,_bl,_si
	lda #low(\3)
	sta <_cl
	jsr _load_palette.3
	.endm

_set_sprpal	.macro			; sprite palettes are 16 to 31
	lda #low(\1)+16
	sta <_al
	__farptr \2,_bl,_si
	lda #low(\3)
	sta <_cl
	jsr _load_palette.3
	.endm

load_sprites	.macro			; \3 sprites of 16x16 (64 words each) from \2 to VRAM \1
	lda #low(\1)
	sta <_di
	lda #high(\1)
	sta <_di+1
	__farptr \2,_bl,_si
	lda #low((\3) * 64)
	sta <_cx
	lda #high((\3) * 64)
	sta <_cx+1
	jsr _load_vram.3
	.endm

; _load_background: characters \1, palettes \2, a BAT \3 of \4 x \5 characters.
; The BAT goes to the top left of the screen; the characters, \4 x \5 of them in the
; BAT's order, go where its first entry points; then the background palettes from 0
; up to the highest one the BAT names, so the others keep what they had.
_load_background	.macro
	__farptr \3,_bl,_si
	lda #low(\4)
	sta <_cl
	lda #low(\5)
	sta <_ch
	jsr __load_bg_bat
	__farptr \1,_bl,_si
	lda #low((\4) * (\5) * 16)
	sta <_cx
	lda #high((\4) * (\5) * 16)
	sta <_cx+1
	jsr _load_vram.3
	stz <_al
	lda <_dl
	sta <_cl
	__farptr \2,_bl,_si
	jsr _load_palette.3
	.endm
