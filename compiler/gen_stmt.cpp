// The -O3 code generator: statements and the initial values of locals.
#include <algorithm>
#include <functional>

#include "compiler.h"
#include "gen_impl.h"

namespace keldra::gen {

using tree::StmtKind;

// Returns the label number for a name, making one on first use, so a goto written before its label
// and the label itself share one number; switch_stmt also stores case labels here under keys that
// begin with a control byte, which no C label name contains.
int Gen::goto_label(const std::string& name) {
  auto it = goto_labels_.find(name);
  if (it != goto_labels_.end()) return it->second;
  const int n = new_label();
  goto_labels_[name] = n;
  return n;
}

// An automatic variable's initial value, stored when its declaration is reached; the rest of
// an array or structure not given is zero.
void Gen::local_init(const Object* o) {
  // Objects of other storage classes get no code here.
  if (o->storage != tree::Storage::Auto && o->storage != tree::Storage::Register) return;
  const tree::Init* init = o->init.get();
  if (!init) return;
  const Loc base = object_loc(o);
  // A scalar with an expression is evaluated (as one byte when its width is 1) and stored into the
  // object; keep=false because the value is not needed after the store.
  if (o->type->scalar() && init->expr) {
    const int w = width(o->type);
    if (w == 4) {
      error(init->pos, "long is not supported at -O3 yet");
      return;
    }
    gen(init->expr, w == 1);
    store_loc(base, w, false);
    return;
  }
  // A structure or union taken from an expression is copied; a Var expression naming the object is
  // built here so copy_record can take it as the destination.
  if (o->type->record_type() && init->expr) {
    Expr dst;
    dst.op = Op::Var;
    dst.type = o->type;
    dst.object = const_cast<Object*>(o);
    dst.pos = init->pos;
    copy_record(&dst, init->expr, o->type->size);
    return;
  }
  // Zero the whole object, then store what is given.
  const int size = std::max(0, o->type->size);
  // Zeroing comes in three forms: up to 8 bytes at a fixed address, one stz each; up to 256 bytes,
  // a Y-indexed loop; anything else, such as a frame slot, byte by byte through store_loc.
  if (size > 0) {
    if (base.kind == Loc::Abs && size <= 8) {
      for (int k = 0; k < size; ++k) {
        Loc b = base;
        b.offset += k;
        ins("stz", byte_operand(b, 0));
      }
    } else if (base.kind == Loc::Abs && size <= 256) {
      // Y counts down from size-1 and the loop ends when dey wraps it to $FF; for size 4 it stores
      // at Y=3,2,1,0, then Y becomes $FF and bne falls through.
      const int loop = new_label();
      ins("ldy", "#" + std::to_string(size - 1));
      label(loop);
      ins("cla");
      // The zero-page mark is stripped because the store is indexed by Y; the size 3 is the
      // absolute form's length.
      ins("sta", absolute(byte_operand(base, 0)) + ",y", 3);
      ins("dey");
      ins("cpy", "#$FF");
      branch("bne", loop);
    } else {
      for (int k = 0; k < size; ++k) {
        Loc b = base;
        b.offset += k;
        ins("cla");
        store_loc(b, 1, false);
      }
    }
  }
  // Walks the initializer recursively, where `at` is the byte offset inside the object; anything
  // it does not store keeps the zero written above.
  std::function<void(const tree::Init*, const Type*, int)> put = [&](const tree::Init* in,
                                                                     const Type* t, int at) {
    if (!in) return;
    if (t->kind == TypeKind::Array) {
      const Type* el = t->base;
      if (in->expr && in->expr->op == Op::Str) {
        const std::string& bytes = in->expr->text;
        // A string fills the array byte by byte but never past the array's size, so for char a[3]
        // initialized with "abcd" only three bytes are stored.
        for (int k = 0; k < t->size && k < static_cast<int>(bytes.size()); ++k) {
          Loc b = base;
          b.offset += at + k;
          ins("lda", "#" + std::to_string(static_cast<unsigned char>(bytes[k])));
          store_loc(b, 1, false);
        }
        return;
      }
      for (size_t k = 0; k < in->elems.size(); ++k)
        put(in->elems[k].get(), el, at + static_cast<int>(k) * std::max(0, el->size));
      return;
    }
    if (t->record_type()) {
      if (t->record->is_union) {
        // A union takes its named member, or else its first, and only the first given value is
        // used.
        const tree::Member* m = in->member ? in->member
                                           : (t->record->members.empty() ? nullptr : &t->record->members[0]);
        if (m && !in->elems.empty()) put(in->elems[0].get(), m->type, at);
        return;
      }
      size_t k = 0;
      for (const tree::Member& m : t->record->members) {
        // Structure members take the given values in order; members past the last value stay zero.
        if (k < in->elems.size()) put(in->elems[k].get(), m.type, at + m.offset);
        ++k;
      }
      return;
    }
    if (!in->expr) return;
    const int w = width(t);
    if (w == 4) {
      error(in->pos, "long is not supported at -O3 yet");
      return;
    }
    gen(in->expr, w == 1);
    Loc b = base;
    b.offset += at;
    store_loc(b, w, false);
  };
  put(init, o->type, 0);
}

void Gen::switch_stmt(const Stmt* s) {
  const Expr* v = s->expr;
  const int w = std::max(1, width(v->type));
  if (w == 4) {
    error(s->pos, "long is not supported at -O3 yet");
    return;
  }
  // A char widened: the cases compare one byte; values outside its range never match.
  bool byte = false;
  bool byte_signed = false;
  // When the selector is a one-byte integer cast wider, the cast is dropped and only A is
  // compared.
  if (v->op == Op::Cast && v->lhs && width(v->lhs->type) == 1 && v->lhs->type->integer()) {
    byte = true;
    byte_signed = is_signed(v->lhs->type);
    v = v->lhs;
  }
  gen(v, byte);
  const int end = new_label();
  int default_label = end;
  std::map<const Stmt*, int> labels;
  for (const Stmt* c : s->cases) {
    const int l = new_label();
    labels[c] = l;
    if (c->kind == StmtKind::Default) {
      default_label = l;
      continue;
    }
    const int64_t value = c->case_value;
    if (byte) {
      // A case the byte cannot hold is skipped; for a signed char, case -1 compares #255 (-1 &
      // 0xFF).
      const bool fits = byte_signed ? value >= -128 && value <= 127 : value >= 0 && value <= 255;
      if (!fits) continue;
      ins("cmp", "#" + std::to_string(value & 0xFF));
      branch("beq", l);
      continue;
    }
    // A 2-byte compare checks A against the low byte, then X against the high byte; case 0x1234
    // gives cmp #52 and then cpx #18.
    const int skip = new_label();
    ins("cmp", "#" + std::to_string(value & 0xFF));
    branch("bne", skip);
    ins("cpx", "#" + std::to_string((value >> 8) & 0xFF));
    branch("beq", l);
    label(skip);
  }
  // When no case matches, control goes to the default label, or to the end if there is no default.
  branch("bra", default_label);
  break_labels_.push_back(end);
  // The body places each case's label where the case stands.
  std::function<void(const Stmt*)> body = [&](const Stmt* b) { stmt(b); };
  // Each case's label is stored under a key made from the case statement's address; the Case
  // branch of stmt looks it up and defines the label where the case stands.
  for (auto& [c, l] : labels) goto_labels_["\x01" "case" + std::to_string(reinterpret_cast<uintptr_t>(c))] = l;
  body(s->then);
  break_labels_.pop_back();
  label(end);
}

void Gen::stmt(const Stmt* s) {
  if (!s) return;
  switch (s->kind) {
    case StmtKind::Empty: return;
    case StmtKind::Expr:
      if (s->expr) gen_discard(s->expr);
      return;
    case StmtKind::Block:
      for (const Stmt* b : s->body) stmt(b);
      return;
    case StmtKind::Decl:
      if (s->object) local_init(s->object);
      return;
    case StmtKind::If: {
      const int other = new_label();
      // Jumps to `other` when the condition is false.
      cond_branch(s->expr, false, other);
      stmt(s->then);
      if (s->otherwise) {
        const int done = new_label();
        branch("bra", done);
        label(other);
        stmt(s->otherwise);
        label(done);
      } else {
        label(other);
      }
      return;
    }
    case StmtKind::While:
    case StmtKind::Do: {
      // the same loop; a while enters at its test
      const int top = new_label(), test = new_label(), end = new_label();
      // A while jumps straight to its test at the bottom; a do runs its body once first. In both,
      // continue goes to the test.
      if (s->kind == StmtKind::While) branch("bra", test);
      label(top);
      break_labels_.push_back(end);
      continue_labels_.push_back(test);
      stmt(s->then);
      break_labels_.pop_back();
      continue_labels_.pop_back();
      label(test);
      cond_branch(s->expr, true, top);
      label(end);
      return;
    }
    case StmtKind::For: {
      // The for's declarations and its init run once; the test sits at the bottom, and continue
      // goes to `next` so that the step still runs.
      for (const Stmt* d : s->body) stmt(d);
      if (s->init_expr) gen_discard(s->init_expr);
      const int top = new_label(), next = new_label(), test = new_label(), end = new_label();
      if (s->expr) branch("bra", test);
      label(top);
      break_labels_.push_back(end);
      continue_labels_.push_back(next);
      stmt(s->then);
      break_labels_.pop_back();
      continue_labels_.pop_back();
      label(next);
      if (s->step) gen_discard(s->step);
      label(test);
      if (s->expr)
        cond_branch(s->expr, true, top);
      else
        branch("bra", top);
      label(end);
      return;
    }
    case StmtKind::Switch: switch_stmt(s); return;
    case StmtKind::Case:
    case StmtKind::Default: {
      auto it = goto_labels_.find("\x01" "case" + std::to_string(reinterpret_cast<uintptr_t>(s)));
      if (it != goto_labels_.end()) label(it->second);
      stmt(s->then);
      return;
    }
    case StmtKind::Break:
      // A break or continue with no enclosing target emits nothing.
      if (!break_labels_.empty()) branch("bra", break_labels_.back());
      return;
    case StmtKind::Continue:
      if (!continue_labels_.empty()) branch("bra", continue_labels_.back());
      return;
    case StmtKind::Return:
      if (s->expr) {
        const Type* t = s->expr->type;
        if (t->record_type() || width(t) == 4) {
          error(s->pos, "this return type is not supported at -O3 yet");
          return;
        }
        // The value is left in A/X for the shared return code at return_label_.
        gen(s->expr);
      }
      branch("bra", return_label_);
      return;
    case StmtKind::Goto: branch("bra", goto_label(s->text)); return;
    case StmtKind::Label:
      label(goto_label(s->text));
      stmt(s->then);
      return;
    case StmtKind::Asm:
      // A newline is added when the text lacks one; the size is a large upper bound, so any branch
      // that spans the text takes its long form.
      raw(s->text + (s->text.empty() || s->text.back() != '\n' ? "\n" : ""), 100000);
      return;
  }
}

}  // namespace keldra::gen
