; sound/sound.asm - the sound driver: music and effects from .mml byte code.
; not a main file
	.include "sound/driver.asm"
	.include "sound/functions.asm"
	.include "sound/waves.asm"
