
#asm
  lda #1
/* no end */
