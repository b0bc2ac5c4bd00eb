#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "driver.h"
#include "output.h"

int main(int argc, char** argv) {
  wright::remove_temporaries_on_signals();
  std::vector<std::string> args(argv, argv + argc);
  if (args.empty()) args.emplace_back();
  int status = wright::run_assembler(
      args, std::cout, [](const char* name) { return std::getenv(name); }, std::cerr);
  std::cout.flush();
  return std::cout.fail() && status == 0 ? 1 : status;
}
