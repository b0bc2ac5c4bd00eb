/* A tile table made with #inctile is the table of an .incmap: keldra writes the
   label on the line before the directive. */
#inctile(tiles, "tiles.pcx")

#asm
	.data
_level:	.incmap "tiles.pcx", _tiles
	.code
#endasm

main()
{
}
