; a map from the editor and a short tune; the bytes they give:
; map: 32 cells, tiles 0 to 31 (cell bits 5 to 12, minus 1)
; tune: 01 (start), 03 CC (V12), 04 AC 01 02 05 15 (C8, first note marked 02),
;   04 7D 01 05 16 (D8, the carried half tick), 04 53 01 05 2C (E4), 01 05 15 (R8),
;   04 D6 00 15 05 77 (W2 O5 C2.: waveform mark 15), 00 (end)
	.list
	.org $E000
map:	.incbin "level.fmp"
tune:	.mml "T128L8O4V12", "CDE4R8", \ ; first bar
	"W2O5C2."
	.dw map, tune, sizeof(map)
