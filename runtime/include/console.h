/* console.h: the console's own numbers, named: pad buttons, the sprite bits
   spr_ctrl sets, colours. Macros only; the library's functions need no
   declaration. */
#ifndef _CONSOLE_H
#define _CONSOLE_H

/* A pad's byte, as joy(n), joytrg(n) and get_joy_events(n) give it. */
#define PAD_I 0x01
#define PAD_II 0x02
#define PAD_SELECT 0x04
#define PAD_RUN 0x08
#define PAD_UP 0x10
#define PAD_RIGHT 0x20
#define PAD_DOWN 0x40
#define PAD_LEFT 0x80
#define PAD_COUNT 5

/* spr_ctrl(mask, value): size (width x height in dots) and flips. */
#define SPR_SIZE_MASK 0x31
#define SPR_SIZE_16x16 0x00
#define SPR_SIZE_32x16 0x01
#define SPR_SIZE_16x32 0x10
#define SPR_SIZE_32x32 0x11
#define SPR_SIZE_16x64 0x30
#define SPR_SIZE_32x64 0x31
#define SPR_FLIP_MASK 0x88
#define SPR_FLIP_X 0x08
#define SPR_FLIP_Y 0x80
#define SPR_COUNT 64

/* Colours as set_color takes them: 9 bits, green 8-6, red 5-3, blue 2-0,
   each 0 to 7. Colour i of palette p is p * 16 + i; the sprites' palettes
   are 16 to 31. */
#define RGB(r, g, b) (((g) << 6) | ((r) << 3) | (b))
#define COLOR_BLACK 0x000
#define COLOR_BLUE 0x007
#define COLOR_RED 0x038
#define COLOR_MAGENTA 0x03F
#define COLOR_GREEN 0x1C0
#define COLOR_CYAN 0x1C7
#define COLOR_YELLOW 0x1F8
#define COLOR_WHITE 0x1FF
#define COLOR_GREY 0x0DB
#define PAL_SPRITE 16

/* The text screen: the BAT's columns and rows, and the rows a 224-line
   screen shows. */
#define TEXT_COLUMNS 64
#define TEXT_ROWS 32
#define SCREEN_ROWS 28

#endif
