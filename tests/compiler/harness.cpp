/*
 * Runs keldra::run in-process with callbacks that read sources from a name-to-text map, keep each
 * written file in memory and record every assembler argument vector instead of starting one.
 * compile_source wraps this for a single file "test.c", returning the generated "test.s" and the
 * first assembler start. body_of cuts a generated text down to what lies between its header line
 * and its trailer.
 */
#include "harness.h"

#include <sstream>

namespace keldra_test {

RunResult run_compiler(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& files, int assembler_status) {
  RunResult result;
  std::ostringstream out, err;
  keldra::RunEnv env;
  env.out = &out;
  env.err = &err;
  env.now = FIXED_EPOCH;
  // A name missing from `files` gives false and leaves `text` untouched.
  env.read_source = [&files](const std::string& name, std::string& text) {
    auto it = files.find(name);
    if (it == files.end()) return false;
    text = it->second;
    return true;
  };
  // A second write under the same name replaces the first.
  env.write_output = [&result](const std::string& name, const std::string& text) {
    result.outputs[name] = text;
    return true;
  };
  // Every start is recorded, then answered with the same captured status.
  env.start_assembler = [&result, assembler_status](const std::vector<std::string>& argv) {
    result.assembler_starts.push_back(argv);
    return assembler_status;
  };
  result.status = keldra::run(args, env);
  result.console = out.str();
  result.usage = err.str();
  return result;
}

CompileResult compile_source(const std::string& text, const std::vector<std::string>& options) {
  std::vector<std::string> args{"keldra"};
  args.insert(args.end(), options.begin(), options.end());
  args.push_back("test.c");
  RunResult run = run_compiler(args, {{"test.c", text}});
  CompileResult result;
  result.console = run.console;
  result.usage = run.usage;
  result.status = run.status;
  if (auto it = run.outputs.find("test.s"); it != run.outputs.end()) result.generated = it->second;
  if (!run.assembler_starts.empty()) result.assembler_args = run.assembler_starts.front();
  return result;
}

std::string body_of(const std::string& generated) {
  const std::string head = "KELDRA\t= 1\n";
  size_t start = generated.find(head);
  // Without the header line the body starts at offset 0.
  start = start == std::string::npos ? 0 : start + head.size();
  // Searches backward from the error-count line for the last "\n;" before it; without that line,
  // find gives npos, so rfind takes the last "\n;" in the whole text.
  size_t end = generated.rfind("\n;", generated.find(" error(s) in compilation"));
  // With no match, or a match inside the header, the body runs to the end of the text.
  if (end == std::string::npos || end < start) end = generated.size();
  return generated.substr(start, end - start);
}

}  // namespace keldra_test
