; library_bank0.asm - the families of the run-time library that live in bank 0
; (page 7, beside the start-up code) rather than in bank 1 with the others.
; not a main file

	.include "math/long.asm"
	.include "math/bcd.asm"
	.include "video/gfx.asm"
	.include "maps/maps.asm"
	.if !CDROM
	.include "bram/cardless.asm"
	.endif
