; sound/waves.asm - the three waveforms of W1, W2 and W3: 32 samples of 0 to 31.
; not a main file

__snd_waves:
	; W1: soft, a sine: nearly all its sound is the note itself
	.db 17, 20, 23, 25, 27, 29, 30, 31, 31, 30, 29, 27, 25, 23, 20, 17
	.db 14, 11, 8, 6, 4, 2, 1, 0, 0, 1, 2, 4, 6, 8, 11, 14
	; W2: a square: the note with its odd harmonics, hollow
	.db 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31
	.db 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
	; W3: a saw: every harmonic, bright
	.db 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	.db 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31
