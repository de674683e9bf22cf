// Line information in the report on both platforms: function, line and source file of each address.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "error_numbers.h"
#include "platforms.h"
#include "report.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

// The number of the line of a source file (relative to the repository) that holds the n-th `text`.
int line_of(const std::string& file, const std::string& text, int occurrence = 1) {
  std::ifstream in(std::string(PARAMLAB_SOURCE_DIR) + "/" + file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number)
    if (line.find(text) != std::string::npos && --occurrence == 0) return number;
  ADD_FAILURE() << "\"" << text << "\" is not in " << file;
  return -1;
}

struct Where {
  std::string function;
  int line;
  std::string source;
};

std::string info(const Where& w) { return "  " + w.function + ",  line " + std::to_string(w.line) + " of " + w.source; }

Where entry_routine(const Platform& p) {
  // The entry depends on the system too, which its name carries.
  std::string source = "rtl/arch/" + p.processor + (p.wine ? "/entry_windows.S" : "/entry_linux.S");
  // Only 32-bit Windows decorates C names with an underscore.
  const char* call = p.processor == "aarch64"          ? "bl program_main"
                     : p.processor == "i386" && p.wine ? "call _program_main"
                                                       : "call program_main";
  return {"EXE_ENTRY", line_of(source, call), source};
}

test::RunResult run_tool(const Platform& p, const std::string& name, std::vector<std::string> args) {
  args.insert(args.begin(), p.tool_prefix + name);
  test::RunResult r = test::run_redirected(args, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0) << name << ": " << r.err;
  return r;
}

// What the toolchain's addr2line says of the byte before a return address (or of a fault address
// itself): function, file, line.
void agrees_with_addr2line(const Platform& p, const std::string& exe, const std::string& address, const Where& w,
                           int back_by = 1) {
  std::ostringstream back;
  back << std::hex << (std::stoull(address, nullptr, 16) - back_by);
  std::vector<std::string> lines = split_lines(run_tool(p, "addr2line", {"-f", "-C", "-e", exe, back.str()}).out);
  ASSERT_EQ(lines.size(), 2u) << address;
  const std::string& function = lines[0];
  if (function != "??") {  // it names only functions its DWARF describes, not those of assembly
    EXPECT_TRUE(function == w.function || function.find("::" + w.function + "(") != std::string::npos ||
                function.rfind(w.function + "(", 0) == 0)
        << function << " at " << address;
  }
  std::string file_line = lines[1].substr(0, lines[1].find(' '));
  std::string suffix = "/" + w.source + ":" + std::to_string(w.line);
  EXPECT_TRUE(file_line.size() >= suffix.size() &&
              file_line.compare(file_line.size() - suffix.size(), suffix.size(), suffix) == 0)
      << file_line << " at " << address << ", expected " << w.source << ":" << w.line;
}

// Runs the program to its report and checks every line of it, against the toolchain too.
void check_report(const Platform& p, const test::Command& cmd, const std::string& input, int number,
                  const std::vector<Where>& lines) {
  test::RunResult r = test::run_redirected(cmd, InputFrom::bytes(input), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, number) << r.out;
  std::vector<Report> reports = parse_reports(split_lines(r.out));
  ASSERT_EQ(reports.size(), 1u) << r.out;
  const Report& report = reports[0];
  EXPECT_EQ(report.number, number);
  ASSERT_TRUE(report.has_address_line && report.ends_with_empty_line) << r.out;
  ASSERT_EQ(report.frames.size() + 1, lines.size()) << r.out;
  EXPECT_EQ(report.address_info, info(lines[0])) << r.out;
  agrees_with_addr2line(p, cmd.argv[0], report.address, lines[0]);
  for (size_t i = 0; i < report.frames.size(); ++i) {
    EXPECT_EQ(report.frame_info[i], info(lines[i + 1])) << r.out;
    agrees_with_addr2line(p, cmd.argv[0], report.frames[i], lines[i + 1]);
  }
}

const char* const LARGER = "programs/larger/larger.cpp";
const char* const CHILD = "tests/children/exits.cpp";

void first_number_out_of_range(const Platform& p) {
  check_report(p, p.command("larger"), "32768 1\n", run_error::range_check,
               {{"program_main", line_of(LARGER, "range_error();", 1), LARGER}, entry_routine(p)});
}

void second_number_out_of_range(const Platform& p) {
  check_report(p, p.command("larger"), "1 70000\n", run_error::range_check,
               {{"program_main", line_of(LARGER, "range_error();", 2), LARGER}, entry_routine(p)});
}

void procedure_fails_its_check(const Platform& p) {
  check_report(p, p.child("procedure"), "", run_error::range_check,
               {{"failing_procedure", line_of(CHILD, "mark: the procedure's check"), CHILD},
                {"program_main", line_of(CHILD, "mark: the body's call"), CHILD},
                entry_routine(p)});
}

// The README's example, a procedure that calls a procedure, built as any body is: each procedure
// keeps its frame, so the report names the failed check in TWICE, its call in SWAP and SWAP's call
// in the body.
void two_level_chain_names_every_procedure(const Platform& p) {
  const char* source = "tests/outside/twice.cpp";
  check_report(p, p.child_program("child_twice"), "3 20000\n", run_error::range_check,
               {{"TWICE", line_of(source, "range_error();"), source},
                {"SWAP", line_of(source, "TWICE(B);"), source},
                {"program_main", line_of(source, "SWAP(X, Y);"), source},
                entry_routine(p)});
}

// A fault is named by the statement of the faulting instruction, which here starts its statement:
// the byte before it belongs to the statement before.
void fault_names_its_own_statement(const Platform& p) {
  const char* source = "tests/children/faults.cpp";
  test::Command cmd = p.child("illegal");
  cmd.argv[0] = p.child_dir + "/child_faults" + (p.wine ? ".exe" : "");
  test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, run_error::access_violation) << r.out;
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_GT(lines.size(), 2u) << r.out;
  std::vector<Report> reports = parse_reports(lines, 2);  // after the child's two lines of addresses
  ASSERT_EQ(reports.size(), 1u) << r.out;
  const char* instruction = p.processor == "aarch64" ? "asm volatile(\"udf #0\")" : "asm volatile(\"ud2\")";
  Where fault{"illegal", line_of(source, instruction), source};
  EXPECT_EQ(reports[0].address_info, info(fault)) << r.out;
  agrees_with_addr2line(p, cmd.argv[0], reports[0].address, fault, 0);
  ASSERT_FALSE(reports[0].frames.empty()) << r.out;
  EXPECT_EQ(reports[0].frame_info[0].rfind("  illegal_caller,  line ", 0), 0u) << r.out;
}

PLATFORM_TEST(LineInfo, FaultNamesItsOwnStatement) { fault_names_its_own_statement(p); }

// How often a run opens the program's own executable, from an strace log of its opens.
int opens_of_itself(const std::vector<std::string>& argv, const std::string& input) {
  TempFile log("opens.log");
  const char* asan = std::getenv("ASAN_OPTIONS");
  test::Command cmd = linux_platform().command("larger");
  cmd.argv = {"strace",
              "-f",
              "-qq",
              "-e",
              "trace=open,openat",
              "-e",
              "signal=none",
              "-o",
              log.path(),
              "-E",
              std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0",
              "--"};
  cmd.argv.insert(cmd.argv.end(), argv.begin(), argv.end());
  test::run_redirected(cmd, InputFrom::bytes(input), OutputTo::pipe());
  std::istringstream lines(log.read());
  // The executable is opened as the file the kernel started, never by the name it was started by.
  int opens = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"/proc/self/exe\"") != std::string::npos) ++opens;
    EXPECT_EQ(line.find("\"" + argv[0] + "\""), std::string::npos) << line;
  }
  return opens;
}

// A normal run never reads its executable; a report opens it once, also when it holds no line
// information: the plain form then stays without a second try. A look-up before the exit has its
// file closed by finalisation, so the report opens it again.
TEST(LinuxLineInfo, ExecutableOpenedOnlyByAReport) {
  const std::string larger = linux_platform().program_path("larger");
  EXPECT_EQ(opens_of_itself({larger}, "12 7\n\n"), 0);
  EXPECT_EQ(opens_of_itself({larger}, "32768 1\n"), 1);
  EXPECT_EQ(opens_of_itself(linux_platform().child("lookup").argv, ""), 2);
  TempFile stripped("larger-opened-once");
  test::RunResult r = test::run_redirected({"strip", "-g", "-o", stripped.path(), larger}, InputFrom::dev_null(),
                                           OutputTo::pipe());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::filesystem::permissions(stripped.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(opens_of_itself({stripped.path()}, "32768 1\n"), 1);
}

// Copies of larger whose line information is missing or damaged: every report line is plain.
// Both readers read only the line table of the DWARF, and the symbols.
struct Damage {
  std::string name;
  std::string section;  // empty: the debug sections are stripped
  enum { overwritten, cut_short } how;
};

const std::vector<Damage>& damages() {
  static const std::vector<Damage> cases = {
      {"Stripped", "", Damage::overwritten},
      {"LineTableOverwritten", ".debug_line", Damage::overwritten},
      {"LineTableCutShort", ".debug_line", Damage::cut_short},
  };
  return cases;
}

void damaged_gives_plain_lines(const Platform& p, const Damage& d) {
  TempFile copy("larger-" + d.name + (p.wine ? ".exe" : ""));
  TempFile contents("section-" + d.name);
  if (d.section.empty()) {
    run_tool(p, "strip", {"-g", "-o", copy.path(), p.program_path("larger")});
  } else {
    run_tool(p, "objcopy",
             {"--dump-section", d.section + "=" + contents.path(), p.program_path("larger"), copy.path()});
    std::string bytes = contents.read();
    ASSERT_GT(bytes.size(), 16u);
    if (d.how == Damage::overwritten) bytes.assign(bytes.size(), '\xFF');
    else bytes.resize(bytes.size() / 2);
    std::ofstream(contents.path(), std::ios::binary | std::ios::trunc) << bytes;
    run_tool(p, "objcopy", {"--update-section", d.section + "=" + contents.path(), copy.path()});
  }
  std::filesystem::permissions(copy.path(), std::filesystem::perms::owner_all);
  test::Command cmd = p.command("larger");
  cmd.argv[0] = copy.path();
  test::RunResult r = test::run_redirected(cmd, InputFrom::bytes("32768 1\n"), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, run_error::range_check) << r.out;
  std::vector<Report> reports = parse_reports(split_lines(r.out));
  ASSERT_EQ(reports.size(), 1u) << r.out;
  EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << r.out;
  EXPECT_EQ(reports[0].address_info, "") << r.out;
  ASSERT_EQ(reports[0].frames.size(), 1u) << r.out;
  EXPECT_EQ(reports[0].frame_info[0], "") << r.out;
}

PLATFORM_TEST(LineInfo, FirstNumberOutOfRange) { first_number_out_of_range(p); }
PLATFORM_TEST(LineInfo, SecondNumberOutOfRange) { second_number_out_of_range(p); }
PLATFORM_TEST(LineInfo, ProcedureFailsItsCheck) { procedure_fails_its_check(p); }
PLATFORM_TEST(LineInfo, TwoLevelChainNamesEveryProcedure) { two_level_chain_names_every_procedure(p); }

PLATFORM_CASES(LineInfoDamaged, PlainLines, damages(), damaged_gives_plain_lines);

}  // namespace
}  // namespace paramlab::e2e
