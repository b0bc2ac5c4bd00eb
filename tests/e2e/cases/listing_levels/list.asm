; listing levels
	.list
	.org $C000
	tii $2000,$3000,$100
table:	.db 1,2,3,4,5,6,7,8
	.dw $1234,$5678,$9ABC
	.db 1,2,3
empty:
	.nolist
	.db 9
	.list
value	.equ $1234
	.ds 2
