	nop
	frob
	frob2 1
