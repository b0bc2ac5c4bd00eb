// The -O3 code generator: the unit, the frames of its functions, their code, and its data.
#include "gen.h"

#include <algorithm>
#include <functional>

#include "compiler.h"
#include "fold.h"
#include "gen_impl.h"
#include "pp.h"

namespace keldra {

namespace gen {

namespace {

// Bytes of the overlaid static frames kept in the zero page.
constexpr int ZP_FRAME_BYTES = 64;

// Returns the opposite 6502 condition for a conditional branch, or an empty string for any other
// text such as "bra". flush_function uses it to build long conditional branches.
std::string inverse(const std::string& cond) {
  static const std::pair<const char*, const char*> pairs[] = {
      {"beq", "bne"}, {"bcc", "bcs"}, {"bmi", "bpl"}, {"bvc", "bvs"}};
  for (auto& [a, b] : pairs) {
    if (cond == a) return b;
    if (cond == b) return a;
  }
  return {};
}

bool word_char(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         ch == '_';
}

// Collects every run of letters, digits and underscores in text, numbers and mnemonics included.
// run uses it to gather the names that inline assembly mentions.
void names_in(const std::string& text, std::set<std::string>& names) {
  for (size_t i = 0; i < text.size();) {
    if (!word_char(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && word_char(text[j])) ++j;
    names.insert(text.substr(i, j - i));
    i = j;
  }
}

}  // namespace

// Generation continues after an error so that later faults are reported too; failed_ makes run
// return false.
void Gen::error(const tree::Pos& pos, const std::string& message) {
  report_at(c_, pos, message);
  failed_ = true;
}

// --- emission ---------------------------------------------------------------------------------

void Gen::ins(const std::string& mnemonic, const std::string& operand, int size) {
  Line l;
  l.text = "\t" + mnemonic + (operand.empty() ? "" : "\t" + operand) + "\n";
  // Without an explicit size, the instruction size is guessed from the operand. No operand or "a"
  // gives 1 byte. A leading '#' (immediate), '<' (zero page) or '[' (indirect) gives 2. Anything
  // else is taken as absolute, 3 bytes, so ins("jsr","init_data") counts 3.
  if (size < 0) {
    if (operand.empty() || operand == "a")
      size = 1;
    else if (operand[0] == '#' || operand[0] == '<' || operand[0] == '[')
      size = 2;
    else
      size = 3;
  }
  l.size = size;
  code_.push_back(std::move(l));
}

void Gen::raw(const std::string& text, int size) {
  Line l;
  l.text = text;
  l.size = size;
  code_.push_back(std::move(l));
}

void Gen::label(int n) {
  Line l;
  l.text = label_name(n) + ":\n";
  // The label number lets flush_function find this line as a branch target.
  l.label = n;
  code_.push_back(std::move(l));
}

// Branch lines carry no text until flush_function writes them. They start at their largest form: 3
// bytes for an unconditional jmp, and 5 for an inverted 2-byte branch around a 3-byte jmp.
void Gen::branch(const std::string& cond, int target) {
  Line l;
  l.cond = cond;
  l.target = target;
  l.size = cond == "bra" ? 3 : 5;
  code_.push_back(std::move(l));
}

// Branches take the short form where the distance, counted with every line at its largest,
// fits; shortening only brings labels closer, so the loop ends.
void Gen::flush_function(const std::string& name) {
  // Two swaps in a row undo each other.
  std::vector<Line> kept;
  for (Line& l : code_) {
    // Only the last kept line is compared, so three sax in a row reduce to one.
    if (l.text == "\tsax\n" && !kept.empty() && kept.back().text == "\tsax\n") {
      kept.pop_back();
      continue;
    }
    kept.push_back(std::move(l));
  }
  code_.swap(kept);
  // The label positions are taken after the sax pairs are removed, so the indices match code_.
  std::map<int, size_t> where;
  for (size_t i = 0; i < code_.size(); ++i)
    if (code_[i].label >= 0) where[code_[i].label] = i;
  for (bool changed = true; changed;) {
    changed = false;
    // at[i] is the byte offset of line i; at[code_.size()] is the total size.
    std::vector<long> at(code_.size() + 1, 0);
    for (size_t i = 0; i < code_.size(); ++i) at[i + 1] = at[i] + code_[i].size;
    for (size_t i = 0; i < code_.size(); ++i) {
      Line& l = code_[i];
      if (l.target < 0 || l.is_short) continue;
      auto it = where.find(l.target);
      if (it == where.end()) continue;
      // The distance is measured from the end of the 2-byte short branch, because a 6502 relative
      // branch counts from the next instruction. For example, a label 100 bytes after the branch's
      // start gives 98, which fits.
      const long distance = at[it->second] - (at[i] + 2);
      if (distance >= -128 && distance <= 127) {
        l.is_short = true;
        l.size = 2;
        changed = true;
      }
    }
  }
  std::string out = "\n\t.code\n\t.proc " + name + "\n";
  for (size_t i = 0; i < code_.size(); ++i) {
    const Line& l = code_[i];
    // A jump to the label that follows is no jump.
    if (l.target >= 0 && l.cond == "bra") {
      // Skips over consecutive label lines. The jump is dropped when its target is among them; its
      // bytes were counted above, so dropping it only brings other labels closer.
      size_t j = i + 1;
      while (j < code_.size() && code_[j].label >= 0 && code_[j].label != l.target) ++j;
      if (j < code_.size() && code_[j].label == l.target) continue;
    }
    if (l.target < 0) {
      out += l.text;
      continue;
    }
    const std::string target = label_name(l.target);
    if (l.is_short)
      out += "\t" + l.cond + "\t" + target + "\n";
    else if (l.cond == "bra")
      out += "\tjmp\t" + target + "\n";
    else
      out += "\t" + inverse(l.cond) + "\t*+5\n\tjmp\t" + target + "\n";
  }
  out += "\t.endp\n";
  out_text(c_, out);
  code_.clear();
}

// --- frames -----------------------------------------------------------------------------------

void Gen::collect_calls(const Expr* e, FrameInfo& f) {
  // A call to a named function is recorded as a callee. Any other call target sets calls_pointer.
  // All subexpressions, including arguments, are searched.
  if (!e) return;
  if (e->op == Op::Call) {
    if (e->lhs && e->lhs->op == Op::Var && e->lhs->function)
      f.callees.push_back(e->lhs->function);
    else
      f.calls_pointer = true;
  }
  collect_calls(e->lhs, f);
  collect_calls(e->rhs, f);
  collect_calls(e->cond, f);
  for (const Expr* a : e->args) collect_calls(a, f);
}

void Gen::collect_calls(const Stmt* s, FrameInfo& f) {
  if (!s) return;
  collect_calls(s->expr, f);
  collect_calls(s->init_expr, f);
  collect_calls(s->step, f);
  collect_calls(s->then, f);
  collect_calls(s->otherwise, f);
  for (const Stmt* b : s->body) collect_calls(b, f);
  // Calls can also sit in the initial values of local declarations, so brace lists are walked
  // element by element.
  if (s->kind == tree::StmtKind::Decl && s->object && s->object->init) {
    std::function<void(const tree::Init*)> walk = [&](const tree::Init* in) {
      if (!in) return;
      collect_calls(in->expr, f);
      for (const auto& el : in->elems) walk(el.get());
    };
    walk(s->object->init.get());
  }
}

void Gen::plan_frames() {
  std::vector<const Function*> defined;
  for (const Function* f : u_.functions)
    if (f->defined && f->body) defined.push_back(f);
  std::vector<const Function*> pointer_targets;
  for (const Function* f : defined) {
    FrameInfo& info = frames_[f];
    collect_calls(f->body, info);
    if (f->address_taken) pointer_targets.push_back(f);
  }
  // A call through a pointer is assumed to reach every defined function whose address is taken.
  auto edges = [&](const Function* f) {
    std::vector<const Function*> out;
    auto it = frames_.find(f);
    if (it == frames_.end()) return out;
    out = it->second.callees;
    if (it->second.calls_pointer)
      out.insert(out.end(), pointer_targets.begin(), pointer_targets.end());
    return out;
  };
  // reach[f]: every defined function a call from f can lead to.
  std::map<const Function*, std::set<const Function*>> reach;
  for (const Function* f : defined) {
    std::set<const Function*>& seen = reach[f];
    std::vector<const Function*> work = edges(f);
    while (!work.empty()) {
      const Function* g = work.back();
      work.pop_back();
      // Functions without a frame entry, that is, those not defined in this unit, are never
      // entered, so reach holds only defined functions.
      if (!frames_.count(g) || !seen.insert(g).second) continue;
      for (const Function* h : edges(g)) work.push_back(h);
    }
  }
  std::vector<const Function*> statics;
  for (const Function* f : defined) {
    FrameInfo& info = frames_[f];
    const bool recursive = reach[f].count(f) != 0;
    const bool named_in_asm = asm_names_.count(f->label) != 0;
    // A function needs a stack frame if it can call itself (directly or not), has its address
    // taken, is named in assembly, or is variadic. All other functions get overlaid static frames.
    info.stack = recursive || f->address_taken || named_in_asm || f->type->variadic;
    if (!info.stack) statics.push_back(f);
  }

  // Stack frames: locals from offset 0, the parameters above them (the last one lowest).
  for (const Function* f : defined) {
    FrameInfo& info = frames_[f];
    if (!info.stack) continue;
    int offset = 0;
    for (const Object* o : f->locals) {
      if (o->storage != tree::Storage::Auto && o->storage != tree::Storage::Register) continue;
      Loc l;
      l.kind = Loc::Stk;
      l.offset = offset;
      locals_[o] = l;
      offset += std::max(1, o->type->size);
    }
    info.locals_bytes = offset;
    const int n = static_cast<int>(f->params.size());
    for (int i = 0; i < n; ++i) {
      Loc l;
      l.kind = Loc::Stk;
      // Each parameter takes 2 bytes. For example, locals of 2 and 1 bytes give locals_bytes 3;
      // with two parameters, parameter 0 is at offset 5 and parameter 1 at offset 3.
      l.offset = offset + 2 * (n - 1 - i);
      locals_[f->params[i]] = l;
    }
    info.params_bytes = 2 * n;
  }

  // Static frames overlaid: each lies above the frames of every function that may be active
  // while it runs (those that reach it). Pointers first, so they land in the zero page.
  auto rank = [](const Object* o) {
    const Type* t = o->type;
    if (t->kind == TypeKind::Pointer) return 0;
    if (t->kind == TypeKind::Char) return 1;
    if (t->kind == TypeKind::Int) return 2;
    return 3;
  };
  std::map<const Function*, std::vector<const Object*>> members;
  for (const Function* f : statics) {
    std::vector<const Object*>& list = members[f];
    for (const Object* o : f->params) list.push_back(o);
    for (const Object* o : f->locals)
      if (o->storage == tree::Storage::Auto || o->storage == tree::Storage::Register)
        list.push_back(o);
    std::stable_sort(list.begin(), list.end(),
                     [&](const Object* a, const Object* b) { return rank(a) < rank(b); });
  }
  auto layout = [&](const Function* f, int base) {
    int at = base;
    for (const Object* o : members[f]) {
      const int size = std::max(1, o->type->size);
      // An object that would straddle byte 64 moves wholly past it. For example, a 4-byte object
      // at 62 goes to __bf+0, leaving 2 zero-page bytes unused.
      if (at < ZP_FRAME_BYTES && at + size > ZP_FRAME_BYTES) at = ZP_FRAME_BYTES;
      Loc l;
      l.kind = Loc::Abs;
      if (at < ZP_FRAME_BYTES) {
        l.sym = "__zf";
        l.offset = at;
        l.zp = true;
      } else {
        l.sym = "__bf";
        l.offset = at - ZP_FRAME_BYTES;
      }
      locals_[o] = l;
      at += size;
    }
    return at;
  };
  for (const Function* f : statics) frames_[f].end = layout(f, 0);
  // A function's base is the highest end among the static functions that reach it. No static
  // function reaches itself, so these links form no cycle and the bases settle within
  // statics.size()+1 rounds. Stack-frame functions do not use this area and play no part.
  for (size_t round = 0; round <= statics.size(); ++round) {
    bool changed = false;
    for (const Function* g : statics) {
      int base = 0;
      for (const Function* a : statics)
        if (a != g && reach[a].count(g)) base = std::max(base, frames_[a].end);
      FrameInfo& info = frames_[g];
      if (base != info.base) {
        info.base = base;
        info.end = layout(g, base);
        changed = true;
      }
    }
    if (!changed) break;
  }
  for (const Function* f : statics) {
    // The layout is redone at the settled base, because locals_ holds whichever layout was written
    // last.
    layout(f, frames_[f].base);
    static_area_ = std::max(static_area_, frames_[f].end);
  }
  // At most ZP_FRAME_BYTES of the static area is reserved in the zero page; the rest becomes __bf
  // in run.
  zp_area_ = std::min(static_area_, ZP_FRAME_BYTES);
}

// --- functions --------------------------------------------------------------------------------

void Gen::function(const Function* f) {
  fn_ = f;
  frame_ = &frames_[f];
  stack_adjust_ = 0;
  return_label_ = new_label();
  goto_labels_.clear();
  break_labels_.clear();
  continue_labels_.clear();
  const int n = static_cast<int>(f->params.size());

  // main copies the initial values (table address in X low, A high) before its own code runs. This
  // is why run calls data first.
  if (f->name == "main" && !init_table_.empty()) {
    ins("ldx", "#low(__init_table)");
    ins("lda", "#high(__init_table)");
    ins("jsr", "init_data");
  }
  if (frame_->stack) {
    // The last argument came in X (low) and A (high); it joins the others on the stack.
    const int reserve = frame_->locals_bytes + (n > 0 ? 2 : 0);
    if (reserve > 0) {
      const int ok = new_label();
      // A holds the high byte of the last argument and is needed for the subtraction, so it is
      // saved. Only when the low byte borrows is the high byte decremented and __check_stack
      // called. For example, low byte $05 minus 6 gives $FF with carry clear.
      ins("pha");
      ins("lda", "<__stack");
      ins("sec");
      ins("sbc", "#" + std::to_string(reserve));
      ins("sta", "<__stack");
      ins("bcs", label_name(ok), 2);
      ins("dec", "<__stack+1");
      ins("jsr", "__check_stack");
      label(ok);
      ins("pla");
    }
    if (n > 0) {
      // Y starts at locals_bytes, which is the offset of the last parameter. The first sax puts
      // the low byte in A for Y, and the second brings the high byte back for Y+1.
      ins("ldy", "#" + std::to_string(frame_->locals_bytes));
      ins("sax");
      ins("sta", "[__stack],y");
      ins("iny");
      ins("sax");
      ins("sta", "[__stack],y");
    }
  }
  stmt(f->body);
  label(return_label_);
  if (frame_->stack) {
    ins("sax");  // X low, A high, as a C function value
    const int release = frame_->locals_bytes + frame_->params_bytes;
    if (release > 0) {
      const int ok = new_label();
      // A keeps one byte of the return value while the 16-bit add frees locals and parameters; a
      // carry increments the high byte.
      ins("pha");
      ins("lda", "<__stack");
      ins("clc");
      ins("adc", "#" + std::to_string(release));
      ins("sta", "<__stack");
      ins("bcc", label_name(ok), 2);
      ins("inc", "<__stack+1");
      label(ok);
      ins("pla");
    }
  }
  ins("rts");
  flush_function(f->label.empty() ? "_" + f->name : f->label);
  fn_ = nullptr;
  frame_ = nullptr;
}

// --- data -------------------------------------------------------------------------------------

std::string Gen::object_label(const Object* o) {
  if (!o->label.empty()) return o->label;
  return "_" + o->name;
}

// Cached per node, and then by content, so literals with identical bytes share one LS label. For
// example, "hi" becomes LS0 with .db 104,105,0 in the constant section.
std::string Gen::string_label(const Expr* s) {
  auto it = strings_.find(s);
  if (it != strings_.end()) return it->second;
  auto same = string_by_bytes_.find(s->text);
  if (same != string_by_bytes_.end()) return strings_[s] = same->second;
  const std::string name = "LS" + std::to_string(string_counter_++);
  std::string line = name + ":\n\t.db\t";
  for (unsigned char ch : s->text) line += std::to_string(ch) + ",";
  line += "0\n";
  const_ += line;
  string_by_bytes_[s->text] = name;
  return strings_[s] = name;
}

// The bytes of an initial value, as .db/.dw lines; positions not given are zero.
void Gen::write_init(const tree::Init* init, const Type* t, std::string& out) {
  const int size = std::max(0, t->size);
  auto zeros = [&](int n) {
    if (n > 0) out += "\t.ds\t" + std::to_string(n) + "\n";
  };
  if (!init) {
    zeros(size);
    return;
  }
  if (t->kind == TypeKind::Array) {
    const Type* el = t->base;
    if (init->expr && init->expr->op == Op::Str) {
      const std::string& bytes = init->expr->text;
      int k = 0;
      std::string line;
      // Copies at most size bytes and adds the terminating 0 only if there is room. For example,
      // char s[4]="hi" gives 104,105,0 and .ds 1, while char s[2]="hi" gets no terminator.
      for (; k < size && k < static_cast<int>(bytes.size()); ++k)
        line += (line.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(bytes[k]));
      if (k < size) {
        line += (line.empty() ? "" : ",") + std::string("0");
        ++k;
      }
      if (!line.empty()) out += "\t.db\t" + line + "\n";
      zeros(size - k);
      return;
    }
    int k = 0;
    // Elements that are given are written; the rest are zeroed. For example, int a[5]={1,2} gives
    // two .dw lines and .ds 6.
    for (; k < static_cast<int>(init->elems.size()); ++k) write_init(init->elems[k].get(), el, out);
    const int count = el->size > 0 ? size / el->size : 0;
    zeros((count - k) * std::max(0, el->size));
    return;
  }
  if (t->record_type()) {
    const tree::Record* r = t->record;
    if (init->expr) {
      error(init->pos, "a structure's initial value must be a brace list here");
      return;
    }
    int at = 0;
    if (r->is_union) {
      // A union writes its designated member, or its first member, from the first element only,
      // and zeroes the rest of its size.
      const tree::Member* m = init->member ? init->member : (r->members.empty() ? nullptr : &r->members[0]);
      if (m && !init->elems.empty()) {
        write_init(init->elems[0].get(), m->type, out);
        at = m->type->size;
      }
      zeros(size - at);
      return;
    }
    size_t k = 0;
    for (const tree::Member& m : r->members) {
      if (m.bit_width != 0) {
        error(init->pos, "bit-fields are not supported at -O3 yet");
        return;
      }
      // Gaps before each member's offset are zeroed, and a member with no element gets
      // write_init(nullptr), which is all zeros.
      zeros(m.offset - at);
      write_init(k < init->elems.size() ? init->elems[k].get() : nullptr, m.type, out);
      at = m.offset + m.type->size;
      ++k;
    }
    zeros(size - at);
    return;
  }
  const Expr* e = init->expr;
  fold::Value v;
  fold::Fault fault;
  if (!e || !fold::constant(e, v, fault)) {
    // An empty fault message means the value was simply not constant.
    error(e ? e->pos : init->pos, fault.message.empty() ? "must be constant" : fault.message);
    return;
  }
  std::string value;
  if (v.is_address) {
    std::string base;
    if (v.object)
      base = object_label(v.object);
    else if (v.function)
      base = "__fnptr(" + (v.function->label.empty() ? "_" + v.function->name : v.function->label) + ")";
    else if (v.string)
      base = string_label(v.string);
    // The byte offset is added to the label, for example _arr+6 for &arr[3] with 2-byte elements.
    value = v.value ? base + "+" + std::to_string(v.value) : base;
  } else {
    value = std::to_string(v.value);
  }
  if (size == 1) {
    out += "\t.db\tlow(" + value + ")\n";
  } else if (size == 2) {
    // A number keeps its low 16 bits, so -1 becomes 65535.
    out += "\t.dw\t" + (v.is_address ? value : std::to_string(v.value & 0xFFFF)) + "\n";
  } else if (size == 4) {
    // Low word first, then the high word. For example, 74565 becomes .dw 9029,1.
    out += "\t.dw\t" + std::to_string(v.value & 0xFFFF) + "," +
           std::to_string((v.value >> 16) & 0xFFFF) + "\n";
  } else {
    error(e->pos, "this initial value is not supported at -O3 yet");
  }
}

void Gen::data() {
  // Local statics join the globals. Duplicates are dropped, and far, extern, undefined and
  // function-typed objects are skipped.
  std::vector<const Object*> objects(u_.globals.begin(), u_.globals.end());
  for (const Function* f : u_.functions)
    if (f->defined)
      for (const Object* o : f->locals)
        if (o->storage == tree::Storage::LocalStatic) objects.push_back(o);
  std::set<const Object*> seen;
  for (const Object* o : objects) {
    if (!seen.insert(o).second) continue;
    if (o->far || o->storage == tree::Storage::Extern || !o->defined) continue;
    if (o->type->kind == TypeKind::Function) continue;
    const int size = o->type->size;
    if (size <= 0) {
      error(o->pos, "size of '" + o->name + "' is unknown");
      continue;
    }
    const std::string name = object_label(o);
    // Initialised const objects are placed as data in the constant section and get no bss space.
    if (o->type->is_const && o->init) {
      std::string bytes;
      write_init(o->init.get(), o->type, bytes);
      const_ += name + ":\n" + bytes;
      continue;
    }
    bss_ += name + ":\t\t.ds\t" + std::to_string(size) + "\n";
    if (o->init) {
      std::string bytes;
      write_init(o->init.get(), o->type, bytes);
      // A writable object with an initial value gets its bss space plus a table entry: its
      // address, its size, then its bytes. The table is ended with a zero word in run and copied
      // by init_data from main.
      init_table_ += "\t.dw\t" + name + "," + std::to_string(size) + "\n" + bytes;
    }
  }
}

void Gen::directive(const std::string& text) {
  auto rest_after = [&](size_t n) { return text.substr(n); };
  if (text.compare(0, 6, "pragma") == 0) {
    parse_pragma(c_, rest_after(6));
    return;
  }
  // Both prefixes are three letters long, so the first character alone tells them apart. The rest
  // of the text becomes the input line for the handler. Any other directive is ignored.
  if (text.compare(0, 3, "inc") == 0 || text.compare(0, 3, "def") == 0) {
    // The data directives are written as the other levels write them.
    InputState& in = c_.input;
    in.src_line = rest_after(3);
    in.src_pos = 0;
    if (text[0] == 'i')
      do_inc_directive(c_);
    else
      do_def_directive(c_);
    c_.codegen.in_code = true;
    return;
  }
}

bool Gen::run() {
  for (const tree::TopItem& item : u_.items)
    if (item.kind == tree::TopItem::AsmItem) names_in(item.text, asm_names_);
  std::function<void(const Stmt*)> asm_in = [&](const Stmt* s) {
    if (!s) return;
    if (s->kind == tree::StmtKind::Asm) names_in(s->text, asm_names_);
    asm_in(s->then);
    asm_in(s->otherwise);
    for (const Stmt* b : s->body) asm_in(b);
  };
  for (const Function* f : u_.functions)
    if (f->defined) asm_in(f->body);

  plan_frames();
  data();  // first: main copies the initial values, so it must know whether there are any
  std::string data_text;
  for (const tree::TopItem& item : u_.items) {
    switch (item.kind) {
      case tree::TopItem::FunctionItem:
        if (item.function && item.function->defined && item.function->body) function(item.function);
        break;
      case tree::TopItem::AsmItem:
        // A newline is added when the text does not end with one.
        out_text(c_, "\n" + item.text + (item.text.empty() || item.text.back() != '\n' ? "\n" : ""));
        break;
      case tree::TopItem::DirectiveItem: directive(item.text); break;
      // Objects are emitted by data rather than in item order.
      case tree::TopItem::ObjectItem: break;
    }
  }
  std::string tail;
  // Constant data and the init table go to CONST_BANK at $4000, and only when either is non-empty.
  if (!const_.empty() || !init_table_.empty()) {
    tail += "\n\t.data\n\t.bank CONST_BANK\n\t.org $4000\n" + const_;
    if (!init_table_.empty()) tail += "__init_table:\n" + init_table_ + "\t.dw\t0\n";
  }
  // __zf holds the zero-page part of the static frames and __bf the part beyond ZP_FRAME_BYTES, so
  // a frame offset is the same in either.
  if (zp_area_ > 0) tail += "\n\t.zp\n__zf:\t\t.ds\t" + std::to_string(zp_area_) + "\n";
  tail += "\n\t.bss\n" + bss_;
  if (static_area_ > ZP_FRAME_BYTES)
    tail += "__bf:\t\t.ds\t" + std::to_string(static_area_ - ZP_FRAME_BYTES) + "\n";
  tail += "__arg:\n";
  out_text(c_, tail);
  c_.codegen.in_code = false;
  return !failed_;
}

}  // namespace gen

bool generate_unit(Compiler& c, const tree::Unit& unit) {
  gen::Gen g(c, unit);
  return g.run();
}

}  // namespace keldra
