; maps.asm - maps of 16 x 16 tiles: a map is a byte per tile (#incbin of an
; FMP map, .incmap, or a char array in RAM), the tiles come from #inctile
; data (128 bytes each: four characters, top left, top right, bottom left,
; bottom right) with a palette number per tile. On screen a tile covers 2 x 2
; cells of the 64 x 32 BAT: 32 x 16 tile places, which wrap round, so a map
; wider than the screen scrolls by loading the column that comes into view.
; not a main file
;
; State: __map = bank, address, width, height, wrap, in RAM; __tiles = bank,
; address, count, palette bank, palette address, first character in VRAM.

; set_map_data(map, width, height), set_map_data(map, width, height, wrap):
; the map in far data, width x height tiles, rows one after the other. With
; wrap not 0 the map repeats in both directions; otherwise places outside it
; read as tile 0.
_set_map_data.3:
	sta <__temp+1			; height
	cla
	bra __map_far
_set_map_data.4:
	stx <__temp			; wrap
	lda <_dx
	tax
	lda <_dx+1
	sta <__temp+1
	lda <__temp
__map_far:
	sta __map+7
	stx __map+5			; height
	lda <__temp+1
	sta __map+6
	lda <_bl
	sta __map
	lda <_si
	sta __map+1
	lda <_si+1
	sta __map+2
	lda <_ax
	sta __map+3
	lda <_ax+1
	sta __map+4
	stz __map+8
	rts

; set_map_data(address): the map is a char array in RAM at that address (the
; program may change it), of the width, height and wrap set before.
_set_map_data.1:
	stx __map+1
	sta __map+2
	lda #1
	sta __map+8
	rts

; set_tile_data(tiles, count, palettes): count tiles of far data, and a far
; byte array with the palette number (0 to 15) of each. map_load_tile puts the
; tiles into VRAM.
_set_tile_data.3:
	lda <_bl
	sta __tiles
	lda <_si
	sta __tiles+1
	lda <_si+1
	sta __tiles+2
	lda <_cx
	sta __tiles+3
	lda <_cx+1
	sta __tiles+4
	lda <_al
	sta __tiles+5
	lda <_dx
	sta __tiles+6
	lda <_dx+1
	sta __tiles+7
	rts

; map_load_tile(), map_load_tile(VRAM address), map_load_tile(VRAM address,
; count): the tiles of set_tile_data (all, or the first count) to VRAM, $2000
; when no address is given (64 words a tile). Later tile drawing names them
; there.
_map_load_tile:
	cpy #0
	bne .1
	ldx #low($2000)
	lda #high($2000)
.all:	pha				; X/A = the address; all the tiles
	lda __tiles+3
	sta <__temp
	lda __tiles+4
	sta <__temp+1
	pla
	bra .go
.1:	cpy #2
	bne .all
	stx <__temp			; the count; the address on the stack
	sta <__temp+1
	lda [__stack]
	tax
	ldy #1
	lda [__stack],y
	jsr __drop2
.go:	stx __tiles+8
	sta __tiles+9
	jsr __vram_write_at
	ldx #4				; first character = address / 16
.sh:	lsr __tiles+9
	ror __tiles+8
	dex
	bne .sh
	ldx #6				; 64 words a tile
.w:	asl <__temp
	rol <__temp+1
	dex
	bne .w
	lda __tiles
	sta <__fbank
	lda __tiles+1
	sta <__fptr
	lda __tiles+2
	sta <__fptr+1
	jsr __far_map
	jmp __copy_words

; The BAT value of the top-left character of tile A in __save..__save+1.
__tile_entry:
	sta <__save+2
	sta <__save			; first character + tile * 4
	stz <__save+1
	asl <__save
	rol <__save+1
	asl <__save
	rol <__save+1
	lda <__save
	clc
	adc __tiles+8
	sta <__save
	lda <__save+1
	adc __tiles+9
	and #$0F
	sta <__save+1
	lda __tiles+5			; the tile's palette, when there is a table
	ora __tiles+6
	ora __tiles+7
	beq .done
	lda __tiles+5
	tay
	lda __tiles+7
	and #$1F
	tax
	lda __tiles+6
	clc
	adc <__save+2
	sax
	adc #0
	jsr __far_norm
	stx <__fptr
	sta <__fptr+1
	tya
	tam #3
	lda [__fptr]
	asl a
	asl a
	asl a
	asl a
	ora <__save+1
	sta <__save+1
.done:	rts

; Tile A at the BAT address in __save+4: two cells in a row and two below.
__put_tile:
	jsr __tile_entry
	ldx __bat_at
	lda __bat_at+1
	jsr __vram_write_at
	jsr .pair
	lda __bat_at
	clc
	adc #64
	tax
	lda __bat_at+1
	adc #0
	jsr __vram_write_at
.pair:	ldy #2
.cell:	lda <__save
	sta video_data
	lda <__save+1
	sta video_data+1
	inc <__save
	dey
	bne .cell
	rts

_put_tile.2:				; (tile, BAT address of its top-left cell)
	stx __bat_at
	sta __bat_at+1
	lda <_dl
	jmp __put_tile

_put_tile.3:				; (tile, x, y) in tiles: 0 to 31, 0 to 15
	lda <_al
	jsr __bat_of_tile
	lda <_dl
	jmp __put_tile

__bat_of_tile:				; __bat_at = BAT address of tile place (A, X)
	and #31
	asl a
	sta __bat_at
	txa
	and #15
	lsr a				; y * 128: high byte y / 2, low byte bit 0 of y at 7
	sta __bat_at+1
	cla
	ror a
	ora __bat_at
	sta __bat_at
	rts

; The map's tile at (__map_x, __map_y), in A; 0 outside a map that does not wrap.
__map_cell:
	lda __map+7
	beq .check
	ldx #0				; wrap both into the map
	jsr __map_wrap
	ldx #2
	jsr __map_wrap
.check:	lda __map_x			; x < width and y < height, unsigned
	cmp __map+3
	lda __map_x+1
	sbc __map+4
	bcs .none
	lda __map_y
	cmp __map+5
	lda __map_y+1
	sbc __map+6
	bcc .in
.none:	cla
	rts
.in:	lda __map_y			; offset = y * width + x
	sta <__temp
	lda __map_y+1
	sta <__temp+1
	stz <__temp2
	stz <__temp2+1
	lda __map+3
	sta <__rem
	lda __map+4
	sta <__rem+1
.mul:	lda <__rem
	ora <__rem+1
	beq .add
	lsr <__rem+1
	ror <__rem
	bcc .dbl
	lda <__temp2
	clc
	adc <__temp
	sta <__temp2
	lda <__temp2+1
	adc <__temp+1
	sta <__temp2+1
.dbl:	asl <__temp
	rol <__temp+1
	bra .mul
.add:	lda <__temp2
	clc
	adc __map_x
	sta <__temp2
	lda <__temp2+1
	adc __map_x+1
	sta <__temp2+1
	lda __map+8
	beq .far
	lda <__temp2			; in RAM
	clc
	adc __map+1
	sta <__ptr
	lda <__temp2+1
	adc __map+2
	sta <__ptr+1
	lda [__ptr]
	rts
.far:	lda __map+2
	and #$1F
	sta <__temp+1
	lda <__temp2
	clc
	adc __map+1
	tax
	lda <__temp2+1
	adc <__temp+1
	ldy __map
	jsr __far_norm
	stx <__ptr
	sta <__ptr+1
	tya
	tam #3
	lda [__ptr]
	rts

__map_wrap:				; __map_x (X = 0) or __map_y (X = 2) into 0 .. size-1
	lda __map+3,x
	ora __map+4,x
	beq .done
.neg:	lda __map_x+1,x
	bpl .big
	lda __map_x,x			; below 0: add the size
	clc
	adc __map+3,x
	sta __map_x,x
	lda __map_x+1,x
	adc __map+4,x
	sta __map_x+1,x
	bra .neg
.big:	lda __map_x,x			; the size or more: take it away
	cmp __map+3,x
	lda __map_x+1,x
	sbc __map+4,x
	bcc .done
	sta __map_x+1,x
	lda __map_x,x
	sec
	sbc __map+3,x
	sta __map_x,x
	bra .big
.done:	rts

_get_tile.2:				; (x, y) in the map: its tile number
	stx __map_y
	stz __map_y+1
	lda <_dl
	sta __map_x
	stz __map_x+1
	jsr __map_cell
	tax
	cla
	rts

; load_map(x, y, map x, map y, width, height): width x height tiles of the map
; from (map x, map y) on, to the tile places from (x, y) on, which wrap round
; the BAT (32 x 16 places).
_load_map.6:
	ldy #4
	jsr __fc_take			; __fc = map y, __fc+2 = map x
	lda <_dh
	sta <__save+3			; rows left
	beq .done
.row:	lda <__fc+2
	sta __map_x
	lda <__fc+3
	sta __map_x+1
	lda <_al
	sta <__fc+4
	lda <_dl
	sta <__fc+5			; tiles left in the row
	beq .done
.tile:	lda <__fc
	sta __map_y
	lda <__fc+1
	sta __map_y+1
	jsr __map_cell
	pha
	lda <__fc+4
	ldx <_ah
	jsr __bat_of_tile
	pla
	jsr __put_tile
	inc __map_x
	bne .1
	inc __map_x+1
.1:	inc <__fc+4
	dec <__fc+5
	bne .tile
	inc <__fc
	bne .2
	inc <__fc+1
.2:	inc <_ah
	dec <__save+3
	bne .row
.done:	rts

; scan_map_table(table, &x, &y): looks through the map from (x, y) on, row by
; row, for a tile listed in table (a count, then the tile numbers); sets x and
; y to where it is and returns the tile, or -1 when the map has none of them
; (x and y then stay). Start again from x + 1 for the next one.
_scan_map_table.3:
	ldy #1
	lda [_ax]
	sta __map_x
	lda [_ax],y
	sta __map_x+1
	lda [_cx]
	sta __map_y
	lda [_cx],y
	sta __map_y+1
.cell:	lda __map_x			; past the row's end: the next row
	cmp __map+3
	lda __map_x+1
	sbc __map+4
	bcc .in
	stz __map_x
	stz __map_x+1
	inc __map_y
	bne .in
	inc __map_y+1
.in:	lda __map_y
	cmp __map+5
	lda __map_y+1
	sbc __map+6
	bcs .none
	lda __map+7			; read without wrapping
	pha
	stz __map+7
	jsr __map_cell
	sta <__save+2
	pla
	sta __map+7
	lda [_si]			; listed?
	tay
	beq .next
.look:	lda [_si],y
	cmp <__save+2
	beq .found
	dey
	bne .look
.next:	inc __map_x
	bne .cell
	inc __map_x+1
	bra .cell
.found:	lda __map_x
	sta [_ax]
	lda __map_y
	sta [_cx]
	ldy #1
	lda __map_x+1
	sta [_ax],y
	lda __map_y+1
	sta [_cx],y
	ldx <__save+2
	cla
	rts
.none:	ldx #$FF
	txa
	rts
