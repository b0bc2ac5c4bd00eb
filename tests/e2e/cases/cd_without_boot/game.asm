	.org $E000
	nop
