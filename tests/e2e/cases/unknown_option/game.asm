	.org $C000
	nop
