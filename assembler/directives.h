// Directive dispatcher, the common directive table and the data and layout directives.
#pragma once

#include <span>
#include <string>

#include "types.h"

namespace wright {

// Directive codes; each indexes the table of permitted sections.
enum DirectiveCode {
  DIR_DB = 0, DIR_DW = 1, DIR_DS = 2, DIR_EQU = 3, DIR_ORG = 4, DIR_PAGE = 5, DIR_BANK = 6,
  DIR_INCBIN = 7, DIR_INCLUDE = 8, DIR_INCCHR = 9, DIR_INCSPR = 10, DIR_INCPAL = 11,
  DIR_INCBAT = 12, DIR_MACRO = 13, DIR_ENDM = 14, DIR_LIST = 15, DIR_MLIST = 16,
  DIR_NOLIST = 17, DIR_NOMLIST = 18, DIR_RSSET = 19, DIR_RS = 20, DIR_IF = 21, DIR_ELSE = 22,
  DIR_ENDIF = 23, DIR_FAIL = 24, DIR_ZP = 25, DIR_BSS = 26, DIR_CODE = 27, DIR_DATA = 28,
  DIR_DEFCHR = 29, DIR_FUNC = 30, DIR_IFDEF = 31, DIR_IFNDEF = 32, DIR_VRAM = 33, DIR_PAL = 34,
  DIR_DEFPAL = 35, DIR_DEFSPR = 36, DIR_INESPRG = 37, DIR_INESCHR = 38, DIR_INESMAP = 39,
  DIR_INESMIR = 40, DIR_OPT = 41, DIR_INCTILE = 42, DIR_INCMAP = 43, DIR_MML = 44,
  DIR_PROC_CODE = 45, DIR_ENDP = 46, DIR_PROCGROUP_CODE = 47, DIR_ENDPROCGROUP = 48, DIR_CALL = 49,
  DIR_COUNT = 50,
};

struct DirectiveState {
  int rs_counter = 0;
};

std::span<const OpcodeEntry> common_directives();

void dispatch_directive(Assembler& as, int& pos);
// Reads a double-quoted argument of at most `limit` characters.
bool read_string_arg(Assembler& as, int& pos, std::string& out, int limit);
// Records the size of data a directive produced on the line's or the last label.
void record_data_size(Assembler& as, int type, int size);

void do_db(Assembler& as, int& pos);
void do_dw(Assembler& as, int& pos);
void do_ds(Assembler& as, int& pos);
void do_equ(Assembler& as, int& pos);
void do_org(Assembler& as, int& pos);
void do_page(Assembler& as, int& pos);
void do_bank(Assembler& as, int& pos);
void do_rsset(Assembler& as, int& pos);
void do_rs(Assembler& as, int& pos);
void do_section(Assembler& as, int& pos);
void do_fail(Assembler& as, int& pos);
void do_list(Assembler& as, int& pos);
void do_mlist(Assembler& as, int& pos);
void do_nolist(Assembler& as, int& pos);
void do_nomlist(Assembler& as, int& pos);
void do_opt(Assembler& as, int& pos);
void do_incbin(Assembler& as, int& pos);
void do_include(Assembler& as, int& pos);

}  // namespace wright
