; library.asm - the run-time library: includes one file per family of routines,
; grouped in a folder per theme.
; not a main file
;
; Primary register: X low, A high. Arguments of ordinary C functions: all but
; the last on the software stack, the last in the primary; the callee releases
; what was pushed. Fastcall functions take their arguments in the zero-page
; registers (_ax, _bx, ... _bp) and in __fc. Every entry comment says what the
; routine takes, returns and clobbers; A, X, Y and the fastcall registers are
; scratch unless it says otherwise.

	.include "core/stack.asm"
	.include "core/operators.asm"
	.include "core/fastcall.asm"
	.include "memory/far.asm"
	.include "memory/memory.asm"
	.include "strings/strings.asm"
	.include "video/vdc.asm"
	.include "video/display.asm"
	.include "video/scroll.asm"
	.include "video/colors.asm"
	.include "video/vram.asm"
	.include "video/xres.asm"
	.include "text/print.asm"
	.include "text/fonts.asm"
	.include "math/random.asm"
	.include "pads/joypad.asm"
	.include "sprites/sprites.asm"
	.if CDROM
	.include "cd/card.asm"
	.include "cd/data.asm"
	.include "cd/audio.asm"
	.include "cd/overlay.asm"
	.endif
	.include "bram/entries.asm"
	.include "bram/memory.asm"
	.include "bram/layout.asm"

; More families follow the start-up code in bank 0 (library_bank0.asm), which
; has room to spare.
