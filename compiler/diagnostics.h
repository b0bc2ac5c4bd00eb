// Messages for C the dialect does not take, for calls the library cannot satisfy, and the
// one-line form of every message that editors and build tools read.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace keldra {

struct Compiler;
struct FastcallDecl;

// A call, judged at the end of the file when everything the file defines is known.
struct PendingCall {
  std::string name;
  int count = 0;
  std::string entry;  // the name, or "name.N" when a fastcall form of N arguments took it
  std::string file;
  int line = 0;
  std::string text;  // the line as the parser saw it, for the message block
  size_t pos = 0;
};

struct DiagnosticState {
  std::set<std::string> cut_names;  // names already reported as cut
  std::vector<PendingCall> calls;
  bool library_read = false;  // library_names holds the list, when there is one
  std::set<std::string> library_names;
};

// Where a construct begins: between top-level constructs, at the head of a block (where
// declarations go), or among the statements of a function.
enum class Place { TOP, DECLARATIONS, STATEMENT };

// Looks at the construct that begins at the current position for a form of C the dialect
// lacks (void, a return type, typed parameters, unsigned, long, float, struct, an initialiser
// on a variable, a declaration in for, ...). The first one found
// is reported, and the line is rewritten into the dialect's form (or the construct skipped)
// so that the rest compiles without a cascade of errors. True when the construct was skipped.
bool check_unsupported_forms(Compiler& c, Place place);

// A global variable defined in C under a name the run-time library gives its own label (a
// register such as cx, a routine, a table): an error here rather than the assembler's.
void check_library_clash(Compiler& c, const std::string& name);

// A name of more than the significant length, cut to `kept`: reported once per name.
void name_cut(Compiler& c, const std::string& kept);

// After the arguments of a call of `name`: remembered, with the fastcall form that took it.
void check_call(Compiler& c, const std::string& name, int count, const FastcallDecl* form);
// At the end of a file, for each call: an error when the library takes the function with other
// numbers of arguments (naming them), a warning when the file does not define it (in C or in
// its #asm blocks) and the library does not provide it. Nothing without the library's list.
void report_calls(Compiler& c);

// A warning at the current position.
void warning_at_cursor(Compiler& c, const std::string& message);

// "file:line: error: text" (or "warning") on the standard error stream.
void editor_line(Compiler& c, const char* kind, const std::string& message);

// The library's C entry points, from the list that ships beside it ("library.names": a name
// per line; "name.N" for the entry of a fastcall form of N arguments; a plain name may be
// followed by the numbers of arguments it takes): entry -> those numbers (empty: not known).
std::map<std::string, std::set<int>> library_entries(const std::string& text);

}  // namespace keldra
