/* A small falling-blocks game: a playfield of cells, a piece that falls and turns,
   rows that clear, a score, and a title and game-over screen. It uses arrays and
   pointers, switch, nested calls and the fastcall text routines of the library. */

#define WIDTH 10
#define HEIGHT 18
#define CELLS 180
#define LEFT 11
#define TOP 5
#define EMPTY 0
#define WALL 9

#define JOY_LEFT 0x80
#define JOY_RIGHT 0x20
#define JOY_DOWN 0x40
#define JOY_UP 0x10
#define JOY_I 0x01
#define JOY_RUN 0x08

#define STATE_TITLE 0
#define STATE_PLAY 1
#define STATE_OVER 2

/* four cells per piece and turn: row * 4 + column inside a 4x4 box */
const char shapes[] = {
  4, 5, 6, 7,    1, 5, 9, 13,   4, 5, 6, 7,    1, 5, 9, 13,
  5, 6, 9, 10,   5, 6, 9, 10,   5, 6, 9, 10,   5, 6, 9, 10,
  4, 5, 6, 9,    1, 5, 6, 9,    1, 4, 5, 6,    1, 4, 5, 9,
  5, 6, 8, 9,    0, 4, 5, 9,    5, 6, 8, 9,    0, 4, 5, 9,
  4, 5, 9, 10,   1, 4, 5, 8,    4, 5, 9, 10,   1, 4, 5, 8,
  4, 5, 6, 8,    0, 1, 5, 9,    2, 4, 5, 6,    1, 5, 9, 10,
  4, 5, 6, 10,   1, 5, 8, 9,    0, 4, 5, 6,    1, 2, 5, 9
};

const int line_points[] = { 0, 40, 100, 300, 1200 };
const char *names[] = { "I", "O", "T", "S", "Z", "L", "J" };
const char glyphs[] = { ' ', '#', '@', '%', '&', '*', '+', '=', 'o', '|' };

char field[180];
char row_full[18];
int score, lines, level, best;
int piece, turn, px, py, next_piece;
int state, frames, drop_wait, seed;
int pad, last_pad, presses;
int *score_ptr;
char message[20];

/* a linear congruential generator, fifteen bits */
random()
{
  seed = seed * 1103 + 12345;
  return (seed >> 1) & 0x7FFF;
}

/* the cell under column x, row y of the playfield */
cell_at(x, y)
int x, y;
{
  if (x < 0 || x >= WIDTH || y >= HEIGHT)
    return WALL;
  if (y < 0)
    return EMPTY;
  return field[y * WIDTH + x];
}

set_cell(x, y, v)
int x, y;
char v;
{
  char *p;

  if (x < 0 || x >= WIDTH || y < 0 || y >= HEIGHT)
    return;
  p = field + y * WIDTH;
  p[x] = v;
}

/* the offset of cell k of piece n in turn t */
shape_cell(n, t, k)
int n, t, k;
{
  return shapes[(n * 4 + (t & 3)) * 4 + k];
}

fits(n, t, x, y)
int n, t, x, y;
{
  int k, c;

  for (k = 0; k < 4; k++) {
    c = shape_cell(n, t, k);
    if (cell_at(x + (c & 3), y + (c >> 2)) != EMPTY)
      return 0;
  }
  return 1;
}

draw_cell(x, y, v)
int x, y, v;
{
  put_char(glyphs[v], LEFT + x, TOP + y);
}

draw_piece(v)
int v;
{
  int k, c;

  for (k = 0; k < 4; k++) {
    c = shape_cell(piece, turn, k);
    if (py + (c >> 2) >= 0)
      draw_cell(px + (c & 3), py + (c >> 2), v);
  }
}

draw_field()
{
  int x, y;
  char *row;

  row = field;
  for (y = 0; y < HEIGHT; y++) {
    for (x = 0; x < WIDTH; x++)
      draw_cell(x, y, *row++);
    put_char('|', LEFT - 1, TOP + y);
    put_char('|', LEFT + WIDTH, TOP + y);
  }
  for (x = -1; x <= WIDTH; x++)
    put_char('=', LEFT + x, TOP + HEIGHT);
}

draw_status()
{
  put_string("SCORE", 1, 5);
  put_number(score, 6, 1, 6);
  put_string("LINES", 1, 8);
  put_number(lines, 4, 1, 9);
  put_string("LEVEL", 1, 11);
  put_number(level, 2, 1, 12);
  put_string("NEXT", 24, 5);
  put_string(names[next_piece], 24, 6);
}

clear_field()
{
  char *p, *end;

  p = field;
  end = field + CELLS;
  while (p < end)
    *p++ = EMPTY;
}

/* marks the full rows and returns how many there are */
mark_rows()
{
  int x, y, count;
  char *row;

  count = 0;
  for (y = 0; y < HEIGHT; y++) {
    row = &field[y * WIDTH];
    row_full[y] = 1;
    for (x = 0; x < WIDTH; x++) {
      if (row[x] == EMPTY) {
        row_full[y] = 0;
        break;
      }
    }
    if (row_full[y])
      count++;
  }
  return count;
}

/* moves every row that is not full down over the full ones */
collapse_rows()
{
  int from, to, x;

  to = HEIGHT - 1;
  for (from = HEIGHT - 1; from >= 0; from--) {
    if (row_full[from])
      continue;
    if (to != from) {
      for (x = 0; x < WIDTH; x++)
        field[to * WIDTH + x] = field[from * WIDTH + x];
    }
    to--;
  }
  while (to >= 0) {
    for (x = 0; x < WIDTH; x++)
      set_cell(x, to, EMPTY);
    to--;
  }
}

add_score(count)
int count;
{
  *score_ptr += line_points[count] * (level + 1);
  lines += count;
  level = lines / 10;
  if (score > best)
    best = score;
}

new_piece()
{
  piece = next_piece;
  next_piece = random() % 7;
  turn = 0;
  px = 3;
  py = -2;
  if (!fits(piece, turn, px, py + 1))
    return 0;
  return 1;
}

/* fixes the piece into the field and starts the next one */
land_piece()
{
  int k, c, count;

  for (k = 0; k < 4; k++) {
    c = shape_cell(piece, turn, k);
    set_cell(px + (c & 3), py + (c >> 2), piece + 1);
  }
  count = mark_rows();
  if (count) {
    collapse_rows();
    add_score(count);
  }
  draw_field();
  if (!new_piece())
    state = STATE_OVER;
  draw_status();
}

/* one step of the player's input: returns 1 when the piece moved */
handle_input()
{
  int moved, nx, nt;

  moved = 0;
  nx = px;
  nt = turn;
  presses = pad & ~last_pad;
  switch (presses) {
  case JOY_LEFT:
    nx--;
    break;
  case JOY_RIGHT:
    nx++;
    break;
  case JOY_UP:
  case JOY_I:
    nt = (turn + 1) & 3;
    break;
  case JOY_DOWN:
    drop_wait = 0;
    break;
  case JOY_RUN:
    state = STATE_TITLE;
    return 0;
  default:
    break;
  }
  if ((nx != px || nt != turn) && fits(piece, nt, nx, py)) {
    draw_piece(0);
    px = nx;
    turn = nt;
    moved = 1;
  }
  return moved;
}

fall_speed()
{
  int speed;

  speed = 30 - level * 3;
  return speed < 3 ? 3 : speed;
}

play_frame()
{
  if (handle_input())
    draw_piece(piece + 1);
  if (--drop_wait > 0)
    return;
  drop_wait = fall_speed();
  if (fits(piece, turn, px, py + 1)) {
    draw_piece(0);
    py++;
    draw_piece(piece + 1);
  } else {
    land_piece();
  }
}

copy_text(to, from)
char *to, *from;
{
  while (*to++ = *from++)
    ;
}

title_frame()
{
  if (frames & 16)
    put_string("PRESS RUN", 11, 14);
  else
    put_string("         ", 11, 14);
  if ((pad & ~last_pad) & JOY_RUN) {
    cls();
    seed += frames;
    clear_field();
    score = lines = level = 0;
    next_piece = random() % 7;
    new_piece();
    drop_wait = fall_speed();
    draw_field();
    draw_status();
    state = STATE_PLAY;
  }
}

over_frame()
{
  static int shown;

  if (!shown) {
    copy_text(message, "GAME OVER");
    put_string(message, 11, 12);
    shown = 1;
  }
  if ((pad & ~last_pad) & JOY_RUN) {
    shown = 0;
    cls();
    put_string("BLOCKS", 13, 8);
    state = STATE_TITLE;
  }
}

main()
{
  int i;

  set_color_rgb(0, 0, 0, 2);
  set_color_rgb(1, 7, 7, 7);
  load_default_font();
  cls();
  score_ptr = &score;
  best = 0;
  seed = 1;
  for (i = 0; i < 18; i++)
    row_full[i] = 0;
  put_string("BLOCKS", 13, 8);
  state = STATE_TITLE;
  for (;;) {
    vsync();
    last_pad = pad;
    pad = joy(0);
    frames++;
    switch (state) {
    case STATE_TITLE:
      title_frame();
      break;
    case STATE_PLAY:
      play_frame();
      break;
    case STATE_OVER:
      over_frame();
      break;
    }
  }
}
