; ipl.asm - the CD boot area: the two sectors in front of every CD program.
; not a main file of C programs; the build assembles it into ipl.bin.
;
; pcewright (-cd, -scd) and trackweld copy ipl.bin to the start of the track
; and write the boot parameters into the first 32 bytes of the second sector:
; where the program lies, where to load it ($4000, program banks 0 and 1) and
; where to start it ($4028). The system card boots only a disc whose second
; sector carries the two texts below right after those parameters.

	.bank 0
	.org $0000
	.ds 2048			; first sector: not read by the card
	.ds 32				; boot parameters, written by pcewright and trackweld
	.db "PC Engine CD-ROM SYSTEM", 0
	.db "Copyright HUDSON SOFT / NEC Home Electronics,Ltd.", 0
	; program name, 22 characters
	.db "KELDRA CD PROGRAM     "
	.ds 4096-2048-32-24-50-22
