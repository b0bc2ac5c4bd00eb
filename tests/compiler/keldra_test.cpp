// The built keldra: starting the assembler beside it or along PATH, exit statuses, bad input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "driver.h"
#include "input.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& p, const std::string& text, bool executable = false) {
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` in `dir` with an argument vector and a fixed environment; never a shell.
// A run that takes more than 30 seconds is killed and fails the test.
Outcome run(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
        const std::vector<std::string>& env) {
  Outcome r;
  const fs::path out = dir / ".out", err = dir / ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(126);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (waitpid(pid, &wstatus, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      ADD_FAILURE() << program << " did not finish";
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

// A private directory per test, removed afterwards.
struct Sandbox {
  fs::path dir;
  Sandbox() {
    std::string tmpl = (fs::temp_directory_path() / "keldra-e2e-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path sub(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
  // A copy of the built keldra in `where`, so that what lies beside it is ours.
  std::string keldra_in(const fs::path& where) {
    fs::copy_file(WRIGHT_KELDRA, where / "keldra", fs::copy_options::overwrite_existing);
    fs::permissions(where / "keldra", fs::perms::owner_all);
    return (where / "keldra").string();
  }
  // A stand-in assembler that records its arguments, one per line, and ends with `status`.
  void stand_in(const fs::path& where, const std::string& tag, int status) {
    write_file(where / "pcewright",
               "#!/bin/sh\necho " + tag + " > \"" + (dir / "args.txt").string() +
                   "\"\nfor a in \"$@\"; do echo \"$a\" >> \"" + (dir / "args.txt").string() +
                   "\"; done\nexit " + std::to_string(status) + "\n",
               true);
  }
  std::string args() { return read_file(dir / "args.txt"); }
};

const char* const kBanner = "Keldra (v3.11, 2001/09/26, Brisel release)\n";

TEST(Keldra, StartsTheAssemblerBesideItselfBeforeThePathOne) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), path_dir = s.sub("path"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  s.stand_in(bin, "beside", 7);
  s.stand_in(path_dir, "path", 0);
  write_file(work / "a.c", "int a;\n");
  write_file(work / "b.c", "int b;\n");
  Outcome r = run(work, keldra, {"keldra", "-v", "-cd", "-over", "a.c"},
              {"PATH=" + path_dir.string()});
  EXPECT_EQ(r.status, 7);  // the assembler's status ends the run
  EXPECT_EQ(s.args(), "beside\n-cd\n-over\n-S\n-l 3\n-m\na.s\n");
  EXPECT_TRUE(fs::exists(work / "a.s"));
  EXPECT_EQ(r.out, std::string(kBanner) + "\nNo errors\n");
}

TEST(Keldra, FindsTheAssemblerAlongPath) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), path_dir = s.sub("path"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  s.stand_in(path_dir, "path", 3);
  write_file(work / "x.s", "");
  Outcome r = run(work, keldra, {"keldra", "-scd", "-overlay", "x.s"},
              {"PATH=" + s.sub("empty").string() + ":" + path_dir.string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(s.args(), "path\n-scd\n-over\nx.s\n");  // not compiled, assembled as named
}

TEST(Keldra, NamesAreKeptWholeForTheAssembler) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  s.stand_in(bin, "beside", 0);
  const std::string name(120, 'n');
  write_file(work / (name + ".c"), "char c;\n");
  Outcome r = run(work, keldra, {"keldra", name + ".c"}, {"PATH=/nonexistent"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.args(), "beside\n" + name + ".s\n");
  EXPECT_TRUE(fs::exists(work / (name + ".s")));
}

TEST(Keldra, WithoutAnAssemblerTheRunSaysSo) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  write_file(work / "a.c", "int a;\n");
  Outcome r = run(work, keldra, {"keldra", "a.c"}, {"PATH=" + s.sub("empty").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(fs::exists(work / "a.s"));
  EXPECT_EQ(r.out, std::string(kBanner) +
                       "\nNo errors\nCannot start pcewright: it is neither beside keldra nor "
                       "along PATH, or it cannot be run\n");
}

// Names that were once dropped or mangled without a word: a second file after the one that is
// assembled, an assembler file given to -S, "prog.asm" handed on as "prog.ass", bad -D options.
TEST(Keldra, RefusesWhatItWouldNotHandle) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  s.stand_in(bin, "beside", 0);
  write_file(work / "a.c", "int a;\n");
  write_file(work / "b.c", "int b;\n");
  write_file(work / "prog.asm", "\tnop\n");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"keldra", "a.c", "b.c"}, "Cannot handle b.c: one file per run is assembled; give -S to compile several\n"},
      {{"keldra", "prog.asm"}, "Cannot handle prog.asm: a file must be a C source (.c) or an assembler source (.s)\n"},
      {{"keldra", "-S", "a.c", "prog.s"}, "Cannot handle prog.s: with -S every file must be a C source (.c)\n"},
      {{"keldra", "-D=5", "a.c"}, "internal error : illegal symbol name\n"},
      {{"keldra", "-DX", "-DX=2", "a.c"}, "internal error : Duplicate define\n"},
  };
  for (const auto& k : cases) {
    Outcome r = run(work, keldra, k.args, {});
    EXPECT_EQ(r.status, 1) << k.args[1];
    EXPECT_NE(r.out.find(k.message), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(work / "a.s")) << k.args[1];
    EXPECT_FALSE(fs::exists(s.dir / "args.txt")) << k.args[1];
  }
}

// Sources and include files must be regular files of at most 64 MB; /dev/zero once ate all
// memory and a pipe blocked for ever.
TEST(Keldra, InputsThatAreNoFilesAreRefusedByName) {
  Sandbox s;
  const fs::path work = s.sub("work");
  fs::create_directories(work / "dir.c");
  fs::create_directories(work / "dir.h");
  ASSERT_EQ(mkfifo((work / "fifo.c").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((work / "fifo.h").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", work / "zero.c");
  fs::create_symlink("/dev/zero", work / "zero.h");
  {
    std::ofstream big(work / "big.c");
  }
  fs::resize_file(work / "big.c", (size_t{64} << 20) + 1);  // sparse: no disk is used
  fs::create_symlink("big.c", work / "big.h");
  const struct {
    const char* name;
    const char* why;
  } cases[] = {
      {"missing", "No such file or directory"},
      {"dir", "it is a directory"},
      {"fifo", "it is not a regular file"},
      {"zero", "it is not a regular file"},
      {"big", "it is too large, max. 64 MB"},
  };
  for (const auto& k : cases) {
    const std::string source = std::string(k.name) + ".c";
    Outcome r = run(work, WRIGHT_KELDRA, {"keldra", "-S", source}, {});
    EXPECT_EQ(r.status, 1) << source;
    EXPECT_EQ(r.out, std::string(kBanner) + "Open failure : " + source + ": " + k.why + "\n")
        << source;

    const std::string header = std::string(k.name) + ".h";
    write_file(work / "inc.c", "#include \"" + header + "\"\nint x;\n");
    Outcome inc = run(work, WRIGHT_KELDRA, {"keldra", "-S", "inc.c"}, {});
    EXPECT_EQ(inc.status, 1) << header;
    const std::string expected = std::string(k.name) == "missing"
                                     ? std::string("******  Could not open include file  ******")
                                     : "******  Could not open include file " + header + ": " + k.why;
    EXPECT_NE(inc.out.find(expected), std::string::npos) << inc.out;
  }
}

// The generated file replaces x.s only when complete, keeps a link a link and a read-only file
// read-only, and never replaces a file that the run reads.
TEST(Keldra, OutputFilesAreReplacedSafely) {
  Sandbox s;
  const fs::path work = s.sub("work"), real = s.sub("real");
  write_file(work / "ro.c", "int a;\n");
  write_file(work / "ro.s", "old\n");
  fs::permissions(work / "ro.s", fs::perms::owner_read | fs::perms::group_read);
  Outcome ro = run(work, WRIGHT_KELDRA, {"keldra", "-S", "ro.c"}, {});
  // Refused, or (as root, who may write it) replaced: it stays read-only either way.
  EXPECT_EQ(fs::status(work / "ro.s").permissions(), fs::perms::owner_read | fs::perms::group_read);
  if (ro.status != 0) {
    EXPECT_EQ(read_file(work / "ro.s"), "old\n");
  }

  write_file(work / "ln.c", "int a;\n");
  write_file(real / "target.s", "old\n");
  fs::create_symlink(real / "target.s", work / "ln.s");
  Outcome ln = run(work, WRIGHT_KELDRA, {"keldra", "-S", "ln.c"}, {});
  EXPECT_EQ(ln.status, 0) << ln.out;
  EXPECT_TRUE(fs::is_symlink(work / "ln.s"));
  EXPECT_NE(read_file(real / "target.s").find("_a:"), std::string::npos);

  write_file(work / "self.c", "int a;\n");
  fs::create_symlink("self.c", work / "self.s");
  Outcome self = run(work, WRIGHT_KELDRA, {"keldra", "-S", "self.c"}, {});
  EXPECT_EQ(self.status, 1);
  EXPECT_NE(self.out.find("Open failure : self.s: it is the source file\n"), std::string::npos)
      << self.out;
  EXPECT_EQ(read_file(work / "self.c"), "int a;\n");

  write_file(work / "inc.c", "#include \"inc.s\"\nint a;\n");
  write_file(work / "inc.s", "int old;\n");
  Outcome inc = run(work, WRIGHT_KELDRA, {"keldra", "-S", "inc.c"}, {});
  EXPECT_EQ(inc.status, 1);
  EXPECT_NE(inc.out.find("include file inc.s is the output file"), std::string::npos) << inc.out;
  EXPECT_EQ(read_file(work / "inc.s"), "int old;\n") << "the file the source reads stays as it was";

  for (const auto& entry : fs::directory_iterator(work)) {  // no temporary file left behind
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.size() < 3 || name.compare(name.size() - 2, 2, ".c") == 0 ||
                name.compare(name.size() - 2, 2, ".s") == 0 || name[0] == '.')
        << name;
  }
}

// The same run in this process, through the stand-ins for files: each source is one piece of
// text, the generated one is kept whole. The library list comes from `lib`.
Outcome run_in_memory(const std::map<std::string, std::string>& files, const std::string& name,
                      const fs::path& lib, std::string& generated) {
  std::ostringstream out, err;
  keldra::RunEnv env;
  env.out = &out;
  env.err = &err;
  env.now = 1001498400;
  env.pce_include = lib.string();
  env.has_pce_include = true;
  env.read_source = [&](const std::string& file, std::string& text) {
    const auto it = files.find(file);
    if (it != files.end()) text = it->second;
    return it != files.end();
  };
  env.write_output = [&](const std::string&, const std::string& text) {
    generated = text;
    return true;
  };
  Outcome r;
  r.status = keldra::run({"keldra", "-S", name}, env);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// The file is written as it is made, through a buffer far smaller than this one; what is
// done to text already written (the start of main given the copy of initial values, the names
// defined read back for the check of calls) must come out as the text made in memory does.
TEST(Keldra, StreamedFileIsTheTextMadeInMemory) {
  Sandbox s;
  const fs::path work = s.sub("work"), lib = s.sub("lib");
  write_file(lib / "library.names", "put_string 2 3\n");
  std::string source = "#asm\n_early:\n\trts\n#endasm\nint table[3] = {1, 2, 3};\n"
                       "main()\n{\n  early();\n  later();\n  missing();\n}\n";
  for (int i = 0; i < 1500; ++i) {
    const std::string n = std::to_string(i);
    source += "f" + n + "(a)\nint a;\n{\n  int b;\n  b = a * " + n + " + table[a & 1];\n"
              "  return b - " + n + ";\n}\n";
  }
  source += "#asm\n_later:\n\trts\n#endasm\nint last = 5;\n";
  write_file(work / "big.c", source);
  Outcome r = run(work, WRIGHT_KELDRA, {"keldra", "-S", "big.c"},
                  {"SOURCE_DATE_EPOCH=1001498400", "PCE_INCLUDE=" + lib.string()});
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string streamed = read_file(work / "big.s");

  std::string in_memory;
  const Outcome m = run_in_memory({{"big.c", source}}, "big.c", lib, in_memory);
  EXPECT_EQ(m.status, 0);
  EXPECT_EQ(r.out, m.out);
  EXPECT_TRUE(streamed == in_memory) << streamed.size() << " bytes streamed, " << in_memory.size()
                                     << " in memory";
  // the case is the one meant: main near the start of a long text, one name undefined
  EXPECT_GT(streamed.size(), 400'000u);
  const size_t init = streamed.find("\tjsr\tinit_data\n");
  EXPECT_LT(init, 4'000u);
  EXPECT_EQ(streamed.find("\tjsr\tinit_data\n", init + 1), std::string::npos);
  EXPECT_EQ(r.err, "big.c:10: warning: missing is not defined in this file (in C or #asm) nor in "
                   "the library: check the name, or define it\n");
}

// Sources are read in pieces: what falls on the boundary of two (a CR LF pair, a line too long,
// NUL bytes, a line end) reads as it does from the whole text, in the main file and in an
// include file.
TEST(Keldra, SourcesReadInPiecesAreTheWholeText) {
  constexpr size_t P = keldra::SOURCE_PIECE;
  std::string text = "#asm\n";
  int n = 0;
  const auto fill_to = [&](size_t at) {  // ordinary lines of many lengths and line ends
    static const char* const kEnds[] = {"\n", "\r\n", "\r"};
    while (text.size() < at) {
      std::string line = "\tlda\t#" + std::to_string(n % 256) + std::string(n % 60, ' ') + ";" +
                         kEnds[n % 3];
      ++n;
      if (text.size() + line.size() > at) line = std::string(at - text.size() - 1, ';') + "\n";
      text += line;
    }
  };
  fill_to(P - 5);
  text += "\tnop\r\n";  // CR last of one piece, LF first of the next
  fill_to(2 * P - 2000);
  text += ";" + std::string(5000, 'y') + "\n";
  fill_to(3 * P - 2);
  text += std::string("a\0\0b\n", 5);
  fill_to(4 * P);  // a line end last of a piece
  text += "\tclc\n";
  fill_to(4 * P + 100);
  text += "#endasm\nmain()\n{\n}\n";

  Sandbox s;
  const fs::path work = s.sub("work"), lib = s.sub("lib");
  write_file(work / "part.h", text);
  write_file(work / "whole.c", text);
  write_file(work / "incl.c", "#include \"part.h\"\n");
  for (const std::string name : {"whole.c", "incl.c"}) {
    SCOPED_TRACE(name);
    Outcome r = run(work, WRIGHT_KELDRA, {"keldra", "-S", name}, {"SOURCE_DATE_EPOCH=1001498400"});
    std::string in_memory;
    const Outcome m = run_in_memory({{"whole.c", text}, {"incl.c", "#include \"part.h\"\n"},
                                     {"part.h", text}}, name, lib, in_memory);
    EXPECT_EQ(r.status, m.status);
    EXPECT_EQ(r.out, m.out);
    const std::string streamed = read_file(work / (name.substr(0, name.size() - 1) + "s"));
    EXPECT_TRUE(streamed == in_memory) << streamed.size() << " bytes read in pieces, "
                                       << in_memory.size() << " whole";
    EXPECT_NE(streamed.find("\tnop\n\t"), std::string::npos);
    EXPECT_NE(streamed.find("\n\tclc\n"), std::string::npos);
    EXPECT_NE(r.out.find("line too long"), std::string::npos);
    EXPECT_NE(r.out.find("null character in line"), std::string::npos);
  }
}

TEST(Keldra, AsmOnlyCompilesEveryFileAndStartsNothing) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  s.stand_in(bin, "beside", 9);
  write_file(work / "a.c", "int a;\n");
  write_file(work / "b.c", "int b;\n");
  Outcome r = run(work, keldra, {"keldra", "-tS", "a.c", "b.c"}, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(fs::exists(work / "a.s"));
  EXPECT_TRUE(fs::exists(work / "b.s"));
  EXPECT_FALSE(fs::exists(s.dir / "args.txt"));
  EXPECT_NE(read_file(work / "a.s").find(";int a;\n"), std::string::npos);
}

TEST(Keldra, SourceDateEpochFixesTheHeaderDate) {
  Sandbox s;
  const fs::path work = s.sub("work");
  write_file(work / "a.c", "");
  Outcome r = run(work, WRIGHT_KELDRA, {"keldra", "-S", "a.c"}, {"SOURCE_DATE_EPOCH=1001498400"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(read_file(work / "a.s").find("\n; on Wed Sep 26 10:00:00 2001\n"), std::string::npos);
}

struct BadCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* out;   // expected standard output ("*" for not checked)
  bool usage;        // usage text on standard error
};

TEST(Keldra, BadCommandLinesAndFiles) {
  Sandbox s;
  const fs::path work = s.sub("work");
  write_file(work / "ok.c", "int a;\n");
  fs::create_directories(work / "dir.s" / "inside");  // the output name is taken by a directory
  write_file(work / "dir.c", "int a;\n");
  const std::string banner = kBanner;
  const BadCase cases[] = {
      {"no file", {"keldra", "-S"}, 1, "", true},
      {"no arguments", {"keldra"}, 1, "", true},
      {"letter V", {"keldra", "-V", "ok.c"}, 1, "", true},
      {"c without d", {"keldra", "-c", "ok.c"}, 1, "", true},
      {"A without text", {"keldra", "-A", "ok.c"}, 1, "", true},
      {"D without text", {"keldra", "-SD", "ok.c"}, 1, "", true},
      {"missing source", {"keldra", "-S", "missing.c", "ok.c"}, 1, "*", false},
      {"output name is a directory", {"keldra", "-S", "dir.c"}, 1, "*", false},
  };
  for (const BadCase& bc : cases) {
    Outcome r = run(work, WRIGHT_KELDRA, bc.args, {});
    EXPECT_EQ(r.status, bc.status) << bc.what;
    if (std::string(bc.out) != "*") {
      EXPECT_EQ(r.out, bc.out) << bc.what;
    }
    if (bc.usage) {
      EXPECT_EQ(r.err.rfind(banner + "\nUSAGE: keldra [-options] infile\n\nOptions to compile step:\n", 0), 0u)
          << bc.what << ": " << r.err;
    } else {
      EXPECT_EQ(r.err, "") << bc.what;
    }
  }
  Outcome missing = run(work, WRIGHT_KELDRA, {"keldra", "-S", "missing.c", "ok.c"}, {});
  EXPECT_EQ(missing.out, banner + "Open failure : missing.c: No such file or directory\n");
  EXPECT_FALSE(fs::exists(work / "ok.s"));  // the run ended at once
  EXPECT_FALSE(fs::exists(work / "missing.s"));
  Outcome dir = run(work, WRIGHT_KELDRA, {"keldra", "-S", "dir.c"}, {});
  EXPECT_NE(dir.out.find("Open failure : dir.s\n"), std::string::npos) << dir.out;
  EXPECT_TRUE(fs::is_directory(work / "dir.s"));
  for (const auto& entry : fs::directory_iterator(work))  // no temporary file left behind
    EXPECT_EQ(entry.path().filename().string().find("dir.s."), std::string::npos) << entry.path();
}

TEST(Keldra, BinaryAndNulFilledSourcesEndWithErrorsNotCrashes) {
  Sandbox s;
  const fs::path work = s.sub("work");
  std::mt19937 rng(11);
  std::string binary(20000, '\0');
  for (char& ch : binary) ch = static_cast<char>(rng());
  write_file(work / "bin.c", binary);
  write_file(work / "nul.c", std::string("int a;\0\0\0int b;\n\0", 18));
  Outcome r = run(work, WRIGHT_KELDRA, {"keldra", "-S", "bin.c"}, {});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\nError(s)\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(work / "bin.s"));
  Outcome n = run(work, WRIGHT_KELDRA, {"keldra", "-S", "nul.c"}, {});
  EXPECT_EQ(n.status, 1);
  EXPECT_NE(n.out.find("null character in line"), std::string::npos) << n.out;
}

TEST(Keldra, RealAssemblerBuildsTheImage) {
  Sandbox s;
  const fs::path bin = s.sub("bin"), work = s.sub("work");
  const std::string keldra = s.keldra_in(bin);
  fs::copy_file(WRIGHT_PCEWRIGHT, bin / "pcewright");
  write_file(work / "game.c",
             "int count;\nchar buf[4];\n\nmain()\n{\n\tint i;\n\ti = 3;\n\tcount = i + 1;\n}\n");
  Outcome r = run(work, keldra, {"keldra", "-v", "game.c"},
              {"PCE_INCLUDE=" + std::string(WRIGHT_RUNTIME_DIR), "PATH=/nonexistent"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists(work / "game.pce")) << r.out;
  // -v asks for the segment report (-S) on the assembler's console
  EXPECT_NE(r.out.find("segment usage"), std::string::npos) << r.out;
  EXPECT_GT(fs::file_size(work / "game.pce"), 8192u);
}

}  // namespace
