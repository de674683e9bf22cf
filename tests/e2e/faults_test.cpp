// Hardware faults in a child program, on both platforms: the number, where the report places the
// fault, and that the output before it arrives.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#include "error_numbers.h"
#include "platforms.h"
#include "report.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

struct FaultCase {
  std::string name;  // also the child's argument
  int number;
  std::string procedure;  // the faulting procedure the address line names; "" for one without line information
  std::string caller;     // the caller the first frame line lies in and names; "" where the recursion comes first
  std::optional<Capability> needs{};
};

// The cases of every platform; one that needs what a platform lacks is skipped there.
const std::vector<FaultCase>& fault_cases() {
  static const std::vector<FaultCase> cases = {
      // On 64-bit ARM, where the processor does not fault, the compiler's check of the divisor.
      {"divide", run_error::division_by_zero, "divide", "divide_caller"},
      {"null", run_error::access_violation, "write_null", "write_null_caller"},
      {"illegal", run_error::access_violation, "illegal", "illegal_caller"},
      {"recursion", run_error::stack_overflow, "recurse", "", Capability::hardware_stack_overflow},
      // The first store of each frame lies above the stack pointer: the procedure is still named.
      {"unoptimised_recursion", run_error::stack_overflow, "recurse_unoptimised", "",
       Capability::hardware_stack_overflow},
      {"float", run_error::division_by_zero, "divide_float", "divide_float_caller", Capability::trap_float_division},
      {"privileged", run_error::privileged_instruction, "privileged", "privileged_caller",
       Capability::privileged_instruction},
      // A procedure written in assembly with no frame record: its caller is still the first frame.
      {"frameless", run_error::access_violation, "", "frameless_caller"},
      // A frame larger than the gap below the stack: Linux lets the stack pointer jump past the
      // stack's end.
      {"big_frames", run_error::stack_overflow, "recurse_big", "", Capability::frame_past_stack_guard},
      // The direction and alignment-check flags of the interrupted code are cleared before the report.
      {"direction", run_error::access_violation, "direction", "direction_caller", Capability::x86_flags},
      {"alignment", run_error::access_violation, "alignment_check", "alignment_caller", Capability::x86_flags},
  };
  return cases;
}

// The write through a null pointer.
const FaultCase& null_case() {
  for (const FaultCase& c : fault_cases())
    if (c.name == "null") return c;
  std::abort();
}

// The child's first two lines, "procedure N" and "caller N": where the two procedures start.
struct Procedures {
  unsigned long procedure = 0, caller = 0;
};

Procedures procedures_named(const std::vector<std::string>& lines) {
  Procedures p;
  if (lines.size() >= 2 && lines[0].rfind("procedure ", 0) == 0 && lines[1].rfind("caller ", 0) == 0) {
    p.procedure = std::stoul(lines[0].substr(10));
    p.caller = std::stoul(lines[1].substr(7));
  }
  return p;
}

// Whether a report line's text after the address names the function, with a line.
bool names(const std::string& info, const std::string& function) {
  return info.rfind("  " + function + ",  line ", 0) == 0;
}

// The procedures of the child are a few instructions long.
bool lies_in(const std::string& hex, unsigned long start) {
  unsigned long address = std::stoul(hex, nullptr, 16);
  return address >= start && address < start + 64;
}

void check_fault(const std::string& text, const FaultCase& c) {
  std::vector<std::string> lines = split_lines(text);
  Procedures p = procedures_named(lines);
  ASSERT_NE(p.procedure, 0u) << "the output before the fault is lost: " << test::printable(text);
  std::vector<Report> reports = parse_reports(lines, 2);
  ASSERT_EQ(reports.size(), 1u) << test::printable(text);
  const Report& r = reports[0];
  EXPECT_EQ(r.number, c.number) << test::printable(text);
  EXPECT_TRUE(r.has_address_line && r.ends_with_empty_line) << test::printable(text);
  EXPECT_TRUE(lies_in(r.address, p.procedure)) << test::printable(text);
  ASSERT_FALSE(r.frames.empty()) << test::printable(text);
  if (!c.procedure.empty()) {
    EXPECT_TRUE(names(r.address_info, c.procedure)) << test::printable(text);
  }
  if (!c.caller.empty()) {
    EXPECT_TRUE(lies_in(r.frames[0], p.caller)) << test::printable(text);
    EXPECT_TRUE(names(r.frame_info[0], c.caller)) << test::printable(text);
  }
}

test::Command fault_child(const Platform& p, const std::string& fault) {
  test::Command cmd = p.child(fault);
  cmd.argv[0] = p.child_dir + "/child_faults" + (p.wine ? ".exe" : "");
  return cmd;
}

void run_fault(const Platform& p, const FaultCase& c) {
  if (c.needs) {
    SKIP_UNLESS_PLATFORM_CAN(p, *c.needs);
  }
  test::RunResult r = test::run_redirected(fault_child(p, c.name), InputFrom::dev_null(), OutputTo::pipe());
  check_fault(r.out, c);
  EXPECT_EQ(r.exit_code, c.number) << test::printable(r.out);
}

// On a console the lines before the fault reach the screen too, followed by the report.
void fault_on_a_console(const Platform& p) {
  test::PtySession s(fault_child(p, "divide"));
  EXPECT_EQ(s.exit_code(), run_error::division_by_zero);
  std::vector<std::string> lines = test::screen_lines(s.output());
  size_t head = 0;
  while (head < lines.size() && lines[head].rfind("procedure ", 0) != 0) ++head;
  ASSERT_LT(head, lines.size()) << s.screen();
  std::string text;
  for (size_t i = head; i < lines.size(); ++i) text += lines[i] + "\n";
  text += "\n";  // the report's empty line, which the screen shows as no line at all
  check_fault(text, fault_cases()[0]);
}

// One failure ends the process, from whichever thread. A fault in a second thread, its stack
// running out included, ends the program with its number and a report of that thread's frames,
// after the main thread's output, which was still in its buffer. Two threads that fault at the
// same moment give one report, whole, with its line information (run again and again: the
// moment differs). A thread that faults while the main thread runs its exit, or writes its report,
// after a range error waits: the range error's report comes whole and its number is the code.
void fault_in_a_second_thread(const Platform& p) {
  const FaultCase cases[] = {
      {"thread_null", run_error::access_violation, "write_null", "write_null_caller"},
      {"thread_recursion", run_error::stack_overflow, "recurse", "", Capability::hardware_stack_overflow},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs && p.lacking(*c.needs)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << p.name << ": " << p.lacking(*c.needs)->reason << "\n";
      continue;
    }
    test::RunResult r = test::run_redirected(fault_child(p, c.name), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    check_fault(r.out, c);
    EXPECT_EQ(r.exit_code, c.number) << test::printable(r.out);
  }
  const FaultCase both{"two_threads_null", run_error::access_violation, "write_null", "write_null_caller"};
  for (int run = 0; run < 10; ++run) {
    SCOPED_TRACE("two threads at once, run " + std::to_string(run));
    test::RunResult r = test::run_redirected(fault_child(p, both.name), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    check_fault(r.out, both);
    EXPECT_EQ(r.exit_code, both.number) << test::printable(r.out);
  }
  for (const char* name : {"fault_during_exit", "fault_during_report"}) {
    SCOPED_TRACE(name);
    test::RunResult r = test::run_redirected(fault_child(p, name), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    EXPECT_EQ(r.exit_code, run_error::range_check) << test::printable(r.out);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_NE(procedures_named(lines).procedure, 0u) << test::printable(r.out);
    const size_t head = std::string(name) == "fault_during_exit" ? 3 : 2;
    if (head == 3) {
      ASSERT_GE(lines.size(), 3u);
      EXPECT_EQ(lines[2], "exit procedure") << test::printable(r.out);
    }
    std::vector<Report> reports = parse_reports(lines, head);
    ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
    EXPECT_EQ(reports[0].number, run_error::range_check);
    EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(r.out);
    EXPECT_FALSE(reports[0].frames.empty()) << test::printable(r.out);
  }
}

// A stack overflow is told from the stack bounds noted as the thread started, never from a file:
// with no descriptor free and with /proc hidden the report still comes, with its number, after
// the output before it. Without the executable to read, its lines are plain.
void check_plain_overflow(const test::RunResult& r, const std::string& how) {
  SCOPED_TRACE(how);
  EXPECT_FALSE(r.status.signaled) << r.status.signal;
  EXPECT_EQ(r.exit_code, run_error::stack_overflow) << test::printable(r.out) << r.err;
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_NE(procedures_named(lines).procedure, 0u) << "the output before the fault is lost: " << test::printable(r.out);
  std::vector<Report> reports = parse_reports(lines, 2);
  ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
  EXPECT_EQ(reports[0].number, run_error::stack_overflow);
  EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(r.out);
}

TEST(LinuxFault, StackOverflowWithNoFreeDescriptor) {
  const Platform& p = linux_platform();
  test::Command cmd = fault_child(p, "no_descriptor");
  // The child takes every descriptor this limit leaves before its stack runs out.
  cmd.argv = {"/bin/sh", "-c", "ulimit -n 32 && exec \"$0\" no_descriptor", cmd.argv[0]};
  check_plain_overflow(test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe()), "no free descriptor");
}

TEST(LinuxFault, StackOverflowWithProcHidden) {
#if defined(PARAMLAB_SANITIZED)
  GTEST_SKIP() << "the leak checker of this build cannot run without /proc";
#endif
  const Platform& p = linux_platform();
  // A mount namespace of the test's own, with an empty file system over /proc.
  test::RunResult probe = test::run_redirected(
      {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", "mount -t tmpfs none /proc"}, InputFrom::dev_null(),
      OutputTo::pipe());
  if (probe.status.signaled || probe.exit_code != 0)
    GTEST_SKIP() << "no mount namespace can be made here (unshare -rm: " << probe.err << ")";
  test::Command cmd = fault_child(p, "recursion");
  cmd.argv = {"/usr/bin/unshare",
              "-rm",
              "/bin/sh",
              "-c",
              "mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$0\" recursion",
              cmd.argv[0]};
  check_plain_overflow(test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe()), "/proc hidden");
}

// Resource limits. Under an address-space limit of 8 MiB the programs start, run and report as
// without it: the copy of the executable that the report reads is mapped when a report needs it.
// Under one so low that a thread's fault stacks cannot be mapped, the first thread takes small
// static ones and a stack overflow still ends in its report. A write past the file-size limit
// fails with its error instead of ending the process by a signal.
test::Command limited(const test::Command& cmd, const std::string& limit) {
  test::Command limited_cmd = cmd;
  limited_cmd.argv = {"/bin/sh", "-c", limit + " && exec \"$0\" \"$@\""};
  limited_cmd.argv.insert(limited_cmd.argv.end(), cmd.argv.begin(), cmd.argv.end());
  return limited_cmd;
}

TEST(LinuxFault, UnderAnAddressSpaceLimitTheProgramsRunAndReportAsWithout) {
#if defined(PARAMLAB_SANITIZED)
  GTEST_SKIP() << "the address checker reserves far more address space than the limit";
#endif
  const Platform& p = linux_platform();
  const std::pair<std::string, std::string> runs[] = {
      {"larger", "12 7\n"}, {"larger", "abc\n"}, {"larger", "32768 1\n"}, {"stepwise", ""}};
  for (const auto& [program, input] : runs) {
    SCOPED_TRACE(program + " " + input);
    test::RunResult plain = test::run_redirected(p.command(program), InputFrom::bytes(input), OutputTo::pipe());
    test::RunResult under = test::run_redirected(limited(p.command(program), "ulimit -v 8192"), InputFrom::bytes(input),
                                                 OutputTo::pipe());
    EXPECT_FALSE(under.status.signaled) << under.status.signal;
    EXPECT_EQ(under.exit_code, plain.exit_code);
    EXPECT_EQ(under.out, plain.out);
  }
  // Too little left for the fault stacks' mapping; the program itself still loads.
  test::RunResult r = test::run_redirected(limited(fault_child(p, "recursion"), "ulimit -v 2200"),
                                           InputFrom::dev_null(), OutputTo::pipe());
  check_plain_overflow(r, "no mapping for the fault stacks");
}

TEST(LinuxFault, AWritePastTheFileSizeLimitFailsWithItsError) {
  const Platform& p = linux_platform();
  TempFile out("fsize-out");
  test::RunResult plain = test::run_redirected(p.command("stepwise"), InputFrom::dev_null(), OutputTo::pipe());
  test::Command cmd = p.command("stepwise");
  cmd.argv.insert(cmd.argv.begin(), {"/usr/bin/prlimit", "--fsize=10", "--"});
  test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::file(out.path()));
  EXPECT_FALSE(r.status.signaled) << r.status.signal;
  EXPECT_EQ(r.exit_code, io_result::disk_write_error);
  // What fitted under the limit is the start of the usual output.
  const std::string kept = out.read();
  EXPECT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept, plain.out.substr(0, kept.size()));
}

// The runtime installs no console control handler: Ctrl+C while the program waits for a line ends
// it the system's way, with no run-time error report. On Linux that is the signal's; Wine's
// default handling ends the process with exit code 0.
void ctrl_c_keeps_its_default(const Platform& p) {
  test::PtySession s(p.child("write16"));
  s.wait_for_text("Didesnis:");
  s.type("\x03");
  test::ExitStatus status = s.wait_exit();
  if (!p.wine) {
    EXPECT_TRUE(status.signaled && status.signal == SIGINT) << s.screen();
  }
  EXPECT_EQ(s.screen().find("Runtime error"), std::string::npos) << s.screen();
}

// Faults inside the C library's allocator: after a use after free broke its list (alone, and
// with a second thread running, so that the fault comes with the allocator's lock held), and a
// stack that runs out inside it with the lock held. The handler and the report allocate nothing
// and take no lock, so each ends at once in its numbered report (an allocation in either would
// wait for ever on the lock, or fault again in the broken list).
void check_allocator_fault(const std::string& out, int exit_code, int number, bool with_head = true) {
  EXPECT_EQ(exit_code, number) << test::printable(out);
  std::vector<std::string> lines = split_lines(out);
  if (with_head) {
    ASSERT_NE(procedures_named(lines).procedure, 0u) << test::printable(out);
  }
  std::vector<Report> reports = parse_reports(lines, with_head ? 2 : 0);
  ASSERT_EQ(reports.size(), 1u) << test::printable(out);
  EXPECT_EQ(reports[0].number, number);
  EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(out);
  // The allocator's own code is named from the symbols (where the recursion's stack runs out
  // depends on what the environment took of it: the allocation, or the release that trims).
  const std::string& info = reports[0].address_info;
  EXPECT_TRUE(info.find("malloc") != std::string::npos || info.find("free") != std::string::npos ||
              info.find("trim") != std::string::npos)
      << test::printable(out);
}

const std::pair<const char*, int> allocator_cases[] = {
    {"heap", run_error::access_violation},
    {"heap_thread", run_error::access_violation},
    {"allocating_thread", run_error::stack_overflow},
};

TEST(LinuxFault, InsideTheAllocator) {
#if defined(PARAMLAB_SANITIZED)
  GTEST_SKIP() << "the address checker's allocator stands in for the C library's in this build";
#endif
  for (const auto& [name, number] : allocator_cases) {
    SCOPED_TRACE(name);
    test::RunResult r = test::run_redirected(fault_child(linux_platform(), name), InputFrom::dev_null(),
                                             OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    check_allocator_fault(r.out, r.exit_code, number);
  }
}

// The same faults with the report on a terminal, where it is the program's first console output
// (the child quiet before the fault): the layer's screen buffer neither waits on its lock nor
// makes its cells then, which would wait on the allocator's lock. A hang fails by the session's
// time-out.
TEST(LinuxFault, InsideTheAllocatorOnATerminal) {
#if defined(PARAMLAB_SANITIZED)
  GTEST_SKIP() << "the address checker's allocator stands in for the C library's in this build";
#endif
  for (const auto& [name, number] : allocator_cases) {
    SCOPED_TRACE(name);
    test::Command command = fault_child(linux_platform(), name);
    command.argv.push_back("quiet");
    test::PtySession s(command);
    const int code = s.exit_code();
    EXPECT_FALSE(s.exited_by_signal());
    std::vector<std::string> lines = test::screen_lines(s.output());
    size_t head = 0;
    while (head < lines.size() && lines[head].rfind("Runtime error ", 0) != 0) ++head;
    std::string text;
    for (size_t i = head; i < lines.size(); ++i) text += lines[i] + "\n";
    text += "\n";  // the report's empty line, which the screen shows as no line at all
    check_allocator_fault(text, code, number, false);
  }
}

// A listener of the exit's hand-off that takes the console: a socket in a runtime directory of its
// own, answering every request with the denial, and counting the requests.
class DenyingListener {
 public:
  DenyingListener() {
    char name[] = "/tmp/paramlab-e2e-fault-runtime-XXXXXX";
    if (!mkdtemp(name)) ADD_FAILURE() << "mkdtemp failed";
    dir_ = name;
    const std::string windows = dir_ + "/paramlab/windows";
    std::filesystem::create_directories(windows);
    chmod((dir_ + "/paramlab").c_str(), 0700);
    chmod(windows.c_str(), 0700);
    socket_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/7", windows.c_str());
    if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(socket_, 8) != 0)
      ADD_FAILURE() << "no listener socket at " << address.sun_path;
    answering_ = std::thread([this] { answer(); });
  }
  ~DenyingListener() {
    shutdown(socket_, SHUT_RDWR);  // ends the accept below
    answering_.join();
    close(socket_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  DenyingListener(const DenyingListener&) = delete;
  DenyingListener& operator=(const DenyingListener&) = delete;

  const std::string& dir() const { return dir_; }
  int requests() const { return requests_.load(); }

 private:
  void answer() {
    for (;;) {
      int peer = accept(socket_, nullptr, nullptr);
      if (peer < 0) return;
      unsigned char request[24];
      if (recv(peer, request, sizeof request, 0) == static_cast<ssize_t>(sizeof request)) {
        requests_ += 1;
        const uint32_t deny = 0x424D5144;  // the answer that takes the console
        unsigned char reply[4];
        for (int i = 0; i < 4; ++i) reply[i] = static_cast<unsigned char>(deny >> (8 * i));
        send(peer, reply, sizeof reply, MSG_NOSIGNAL);
      }
      close(peer);
    }
  }

  std::string dir_;
  int socket_ = -1;
  std::thread answering_;
  std::atomic<int> requests_{0};
};

// The same faults on a machine with a listener: after the report the exit still hands off (the
// listener hears from it) without allocating or releasing memory, and ends with the number. A hang
// fails by the run's time-out.
TEST(LinuxFault, InsideTheAllocatorWithAListener) {
#if defined(PARAMLAB_SANITIZED)
  GTEST_SKIP() << "the address checker's allocator stands in for the C library's in this build";
#endif
  for (const auto& [name, number] : allocator_cases) {
    SCOPED_TRACE(name);
    DenyingListener listener;
    test::Command command = fault_child(linux_platform(), name);
    command.env.push_back({"XDG_RUNTIME_DIR", listener.dir()});
    test::RunResult r = test::run_redirected(command, InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    check_allocator_fault(r.out, r.exit_code, number);
    EXPECT_GE(listener.requests(), 1) << "the exit made no hand-off";
  }
}

// A program started by a path longer than the 255 characters a module path keeps, with a FIFO and
// then another program at the name that path is cut to: the report reads the running executable
// itself, names its own functions and lines, and does not wait on the FIFO.
TEST(LinuxFault, StartedByALongPath) {
  namespace fs = std::filesystem;
  const Platform& p = linux_platform();
  const fs::path base = fs::temp_directory_path() / ("paramlab-long-path-" + std::to_string(getpid()));
  const fs::path dir = base / std::string(150, 'd');
  fs::create_directories(dir);
  const std::string program = (dir / std::string(120, 'p')).string();
  ASSERT_GT(program.size(), 255u);
  const std::string cut = program.substr(0, 255);
  ASSERT_GT(cut.size(), dir.string().size() + 1) << "the cut must fall in the file's own name";
  fs::copy_file(fault_child(p, "null").argv[0], program);
  const FaultCase c = null_case();
  for (const char* planted : {"a FIFO", "another program"}) {
    SCOPED_TRACE(planted);
    fs::remove(cut);
    if (std::string(planted) == "a FIFO") {
      ASSERT_EQ(mkfifo(cut.c_str(), 0600), 0);
    } else {
      fs::copy_file(p.program_path("larger"), cut);
    }
    test::Command cmd = fault_child(p, "null");
    cmd.argv[0] = program;
    test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe());
    check_fault(r.out, c);
    EXPECT_EQ(r.exit_code, c.number) << test::printable(r.out);
  }
  fs::remove_all(base);
}

// An executable whose debug information nests 300 000 scopes, each inside the one before: the
// report of its first error, with its exit code and its lines, comes as for any other (the
// readers never walk the scopes).
TEST(LinuxFault, DeeplyNestedScopes) {
  const Platform& p = linux_platform();
  test::Command cmd = fault_child(p, "null");
  cmd.argv[0] = p.child_dir + "/child_nested_scopes";
  test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe());
  check_fault(r.out, null_case());
  EXPECT_EQ(r.exit_code, run_error::access_violation) << test::printable(r.out);
}

// The program's own hooks that fault get no second chance: a formatter that faults cuts the report
// after its head, an error procedure that faults is called once and the report is of the error
// it was called for. Either way one report, the range error's number as the exit code.
void hooks_that_fault(const Platform& p) {
  for (const char* hook : {"formatter", "error_procedure"}) {
    SCOPED_TRACE(hook);
    test::RunResult r = test::run_redirected(fault_child(p, hook), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    EXPECT_EQ(r.exit_code, run_error::range_check) << test::printable(r.out);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_NE(procedures_named(lines).procedure, 0u) << test::printable(r.out);
    size_t calls = 0;
    for (const std::string& line : lines) calls += line == "error procedure";
    EXPECT_EQ(calls, std::string(hook) == "error_procedure" ? 1u : 0u) << test::printable(r.out);
    std::vector<Report> reports = parse_reports(lines, 2 + calls);
    ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
    EXPECT_EQ(reports[0].number, run_error::range_check);
    if (std::string(hook) == "formatter") {
      EXPECT_FALSE(reports[0].has_address_line) << test::printable(r.out);
    } else {
      EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(r.out);
    }
  }
}

PLATFORM_CASES(Fault, Run, fault_cases(), run_fault);

// After a stack overflow the exit runs on a stack of its own: an exit procedure with a 2 MiB frame
// completes, one that recurses until that stack runs out ends the exit there. Either way the run
// ends with 202, the exit procedure's line and one report.
void overflow_then_exit_procedure(const Platform& p) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::hardware_stack_overflow);
  for (const char* name : {"overflow_large_exit", "overflow_recursing_exit"}) {
    SCOPED_TRACE(name);
    test::RunResult r = test::run_redirected(fault_child(p, name), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    EXPECT_EQ(r.exit_code, run_error::stack_overflow) << test::printable(r.out);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_NE(procedures_named(lines).procedure, 0u) << test::printable(r.out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], "exit procedure") << test::printable(r.out);
    std::vector<Report> reports = parse_reports(lines, 3);
    ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
    EXPECT_EQ(reports[0].number, run_error::stack_overflow);
    EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(r.out);
  }
}

// The frame pointer overwritten with a code address, then leave and ret: the stack pointer the
// fault leaves lies in the code, which cannot be written, so the resume goes on on the spare stack.
TEST(LinuxFault, ASmashedFramePointerStillEndsInItsReport) {
  const FaultCase c{"smashed_frame", run_error::access_violation, "smash_frame", ""};
  test::RunResult r = test::run_redirected(fault_child(linux_platform(), c.name), InputFrom::dev_null(),
                                           OutputTo::pipe());
  EXPECT_FALSE(r.status.signaled) << r.status.signal;
  EXPECT_EQ(r.exit_code, c.number) << test::printable(r.out);
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_NE(procedures_named(lines).procedure, 0u) << test::printable(r.out);
  std::vector<Report> reports = parse_reports(lines, 2);
  ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
  EXPECT_EQ(reports[0].number, c.number);
  EXPECT_TRUE(names(reports[0].address_info, c.procedure)) << test::printable(r.out);
}

// Threads the runtime did not set up as usual: one that blocked every signal before its fault, one
// whose starter had blocked them all (the mask a thread inherits), and one of the C library's own
// threads interface whose stack runs out. Each ends with its number and report, as any thread.
void threads_of_other_making(const Platform& p) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::signal_masks);
  const FaultCase cases[] = {
      {"blocked_thread_null", run_error::access_violation, "write_null", "write_null_caller"},
      {"blocked_starter_null", run_error::access_violation, "write_null", "write_null_caller"},
      {"thrd_recursion", run_error::stack_overflow, "recurse", ""},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::RunResult r = test::run_redirected(fault_child(p, c.name), InputFrom::dev_null(), OutputTo::pipe());
    EXPECT_FALSE(r.status.signaled) << r.status.signal;
    check_fault(r.out, c);
    EXPECT_EQ(r.exit_code, c.number) << test::printable(r.out);
  }
}

// The walk by the system unwinder, the fault filter's and a run-time error's, takes no lock and
// allocates nothing: it finishes while one thread holds the loader's lock and another the process
// heap's (the child's watchdog ends it with 3 where it would wait), and names every frame.
PLATFORM_TEST(Fault, WalkWhileOtherThreadsHoldTheLoaderAndHeapLocks) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::unwinder_walk);
  test::Command cmd = p.child_program("child_locks_held");
  cmd.timeout = std::chrono::seconds(60);
  test::RunResult r = test::run_redirected(cmd, InputFrom::dev_null(), OutputTo::pipe());
  ASSERT_EQ(r.exit_code, 0) << test::printable(r.out);
  std::vector<std::string> lines = split_lines(r.out);
  ASSERT_EQ(lines.size(), 4u) << test::printable(r.out);
  EXPECT_EQ(lines[0], "walked with the locks held");
  const char* callers[] = {"walk_caller", "program_main", "EXE_ENTRY"};
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(std::regex_search(lines[i + 1],
                                  std::regex(std::string(R"(^  \$[0-9A-F]{8}  )") + callers[i] + ",  line \\d+ of ")))
        << lines[i + 1];
}

// A second thread holds the lock of every heap of the process, then the main thread writes through
// nil: the report opens no file and allocates nothing, the other thread is stopped without a
// snapshot, and the exit's hand-off (whose messages take the heap's lock) is waited for a bounded
// time. The report comes whole, with its frames, and the run ends with 216 well within the time-out.
void fault_with_the_heaps_locked(const Platform& p) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::lock_the_heaps);
  test::Command command = fault_child(p, "heap_locked");
  command.timeout = std::chrono::seconds(30);
  test::RunResult r = test::run_redirected(command, InputFrom::dev_null(), OutputTo::pipe());
  check_fault(r.out, {"heap_locked", run_error::access_violation, "write_null", "write_null_caller"});
  EXPECT_EQ(r.exit_code, run_error::access_violation) << test::printable(r.out);
}

PLATFORM_TEST(Fault, WithTheHeapsLocked) { fault_with_the_heaps_locked(p); }

// The exception of a stack overflow raised by the child itself while its stack has room, where the
// system cannot deliver a real one to the program: 202, its report from the raising procedure (the
// exception's address lies in the system's code), and the exit on the stack of its own.
PLATFORM_TEST(Fault, ARaisedStackOverflowTakesTheOverflowPath) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::raise_exception);
  test::RunResult r = test::run_redirected(fault_child(p, "raised_overflow"), InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, run_error::stack_overflow) << test::printable(r.out);
  std::vector<std::string> lines = split_lines(r.out);
  Procedures named = procedures_named(lines);
  ASSERT_NE(named.procedure, 0u) << test::printable(r.out);
  std::vector<Report> reports = parse_reports(lines, 2);
  ASSERT_EQ(reports.size(), 1u) << test::printable(r.out);
  EXPECT_EQ(reports[0].number, run_error::stack_overflow);
  EXPECT_TRUE(reports[0].has_address_line && reports[0].ends_with_empty_line) << test::printable(r.out);
  ASSERT_GE(reports[0].frames.size(), 2u) << test::printable(r.out);
  EXPECT_TRUE(lies_in(reports[0].frames[0], named.procedure)) << test::printable(r.out);
  EXPECT_TRUE(names(reports[0].frame_info[0], "raise_overflow")) << test::printable(r.out);
  EXPECT_TRUE(names(reports[0].frame_info[1], "raise_overflow_caller")) << test::printable(r.out);
}

PLATFORM_TEST(Fault, ThreadsOfOtherMaking) { threads_of_other_making(p); }
PLATFORM_TEST(Fault, OverflowThenAnExitProcedure) { overflow_then_exit_procedure(p); }
PLATFORM_TEST(Fault, OnAConsole) { fault_on_a_console(p); }
PLATFORM_TEST(Fault, InASecondThread) { fault_in_a_second_thread(p); }
PLATFORM_TEST(Fault, HooksThatFaultGiveOneBoundedReport) { hooks_that_fault(p); }
PLATFORM_TEST(Fault, CtrlCKeepsItsDefault) { ctrl_c_keeps_its_default(p); }

}  // namespace
}  // namespace paramlab::e2e
