// Follows the run-time stack through the generated text of each function: every label must
// be reached at one depth only, every return must leave with the arguments released, and
// every stack-relative access must land inside the function's frame.
#pragma once

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace keldra_test {

struct StackReport {
  std::vector<std::string> faults;  // empty when the text is balanced
  std::string describe() const {
    std::string s;
    for (const auto& f : faults) s += f + "\n";
    return s;
  }
};

// `ordinary_args`: the parameter count of every ordinary C function called, so that a call's
// effect (the callee releases the pushed arguments) is known. `frame_low`: the lowest frame
// offset any local may have (a sanity bound for accesses).
inline StackReport check_stack(const std::string& generated,
                               const std::map<std::string, int>& ordinary_args) {
  StackReport report;
  std::vector<std::string> lines;
  {
    std::istringstream in(generated);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Case tables: label -> the labels it names.
  std::map<std::string, std::vector<std::string>> tables;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("LL", 0) != 0 || lines[i].back() != ':') continue;
    const std::string label = lines[i].substr(0, lines[i].size() - 1);
    size_t j = i + 1;
    while (j < lines.size() && lines[j].empty()) ++j;
    for (; j < lines.size() && lines[j].rfind("\t.dw\t", 0) == 0; ++j) {
      std::string rest = lines[j].substr(5);
      std::stringstream items(rest);
      for (std::string item; std::getline(items, item, ',');)
        if (item.rfind("LL", 0) == 0) tables[label].push_back(item);
    }
  }
  static const std::set<std::string> kPopping = {
      "eq", "ne", "lt", "le", "gt", "ge", "ult", "ule", "ugt", "uge", "smul", "sdiv", "smod",
      "asl", "asr", "setvdc", "writevram"};
  static const std::set<std::string> kStackRelative = {
      "__ldb_s", "__ldw_s", "__lea_s", "__pea_s", "__stb_s", "__stw_s", "__addw_s",
      "__incw_s", "__ldd_s_b", "__ldd_s_w"};

  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("\t.proc _", 0) != 0) continue;
    const std::string fn = lines[i].substr(8);
    size_t end = i + 1;
    while (end < lines.size() && lines[end] != "\t.endp") ++end;
    const int params = ordinary_args.count(fn) ? ordinary_args.at(fn) : 0;
    std::map<std::string, int> at_label;
    auto fault = [&](size_t line, const std::string& what) {
      report.faults.push_back(fn + " line " + std::to_string(line + 1) + ": " + what + " [" +
                              lines[line] + "]");
    };
    auto reach = [&](size_t line, const std::string& label, int depth) {
      auto it = at_label.find(label);
      if (it == at_label.end())
        at_label[label] = depth;
      else if (it->second != depth)
        fault(line, label + " reached at " + std::to_string(depth) + " and " +
                        std::to_string(it->second));
    };
    // Two rounds: backward jumps see the labels' depths from the first.
    for (int round = 0; round < 2; ++round) {
      bool live = true;
      bool entry_push = params > 0;
      int depth = 0;
      std::string last_table;
      for (size_t k = i + 1; k < end; ++k) {
        const std::string& l = lines[k];
        if (l.empty() || l[0] == ';') continue;
        if (l.rfind("LL", 0) == 0 && l.back() == ':') {
          const std::string label = l.substr(0, l.size() - 1);
          if (tables.count(label)) {  // a case table: no code
            live = false;
            continue;
          }
          if (live) reach(k, label, depth);
          auto it = at_label.find(label);
          live = it != at_label.end();
          if (live) depth = it->second;
          continue;
        }
        if (!live || l[0] != '\t') continue;
        std::string op = l.substr(1), arg;
        while (!op.empty() && op[0] == ' ') op.erase(0, 1);
        const size_t tab = op.find('\t');
        if (tab != std::string::npos) {
          arg = op.substr(tab + 1);
          op = op.substr(0, tab);
        }
        if (op == "__pushw") {
          if (entry_push) {
            entry_push = false;  // the callee's own push of its last argument
          } else {
            depth -= 2;
          }
        } else if (op == "__pea_s") {
          depth -= 2;
        } else if (op == "__addmi") {
          depth += std::stoi(arg);
        } else if (op == "__stbps" || op == "__stwps" || op == "__addws" || op == "__subws" ||
                   op == "__orws" || op == "__eorws" || op == "__andws" || op == "__popw") {
          depth += 2;
        } else if (op == "jsr" && kPopping.count(arg)) {
          depth += 2;
        } else if (op == "__calls") {
          depth += 2 + std::stoi(arg);
        } else if (op == "call") {
          const std::string callee = arg.substr(1);
          if (callee.find('.') == std::string::npos && ordinary_args.count(callee) &&
              ordinary_args.at(callee) > 1)
            depth += 2 * (ordinary_args.at(callee) - 1);
        } else if (op == "__ldwi" && arg.rfind("LL", 0) == 0) {
          last_table = arg;
        } else if (op == "jmp" && arg == "___case") {
          depth += 2;
          for (const auto& target : tables[last_table]) reach(k, target, depth);
          live = false;
        } else if (op == "__lbra") {
          reach(k, arg, depth);
          live = false;
        } else if (op == "__lbeq" || op == "__lbne") {
          reach(k, arg, depth);
        } else if (op == "rts") {
          if (depth != 2 * params)
            fault(k, "returns at depth " + std::to_string(depth) + ", expected " +
                         std::to_string(2 * params));
          live = false;
        }
        if (kStackRelative.count(op) || op == "__stbi_s" || op == "__stwi_s") {
          std::string n = arg;
          if (op == "__stbi_s" || op == "__stwi_s") n = arg.substr(arg.find(',') + 1);
          const size_t comma = n.find(',');
          if (comma != std::string::npos) n = n.substr(0, comma);
          const int frame = std::stoi(n) + depth;
          if (frame >= 2 * params || std::stoi(n) < 0)
            fault(k, "stack access outside the frame (frame offset " + std::to_string(frame) +
                         ")");
        }
      }
    }
    i = end;
  }
  return report;
}

// The lines of function `name` between its ".proc" and ".endp" lines.
inline std::string proc_text(const std::string& generated, const std::string& name) {
  const std::string head = "\t.proc _" + name + "\n";
  const size_t start = generated.find(head);
  if (start == std::string::npos) return "";
  const size_t from = start + head.size();
  const size_t end = generated.find("\t.endp\n", from);
  return generated.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The text without comment lines (error blocks, copied source).
inline std::string code_lines(const std::string& text) {
  std::istringstream in(text);
  std::string out;
  for (std::string l; std::getline(in, l);)
    if (l.empty() || l[0] != ';') out += l + "\n";
  return out;
}

}  // namespace keldra_test
