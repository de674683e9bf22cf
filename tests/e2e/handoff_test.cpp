// The console hand-off at exit as the listener tool sees it: queries, denials and the screen handed over, on each
// platform.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <thread>

#include "error_numbers.h"
#include "platforms.h"
#include "program_cases.h"

namespace paramlab::e2e {
namespace {

namespace fs = std::filesystem;
using test::InputFrom;
using test::OutputTo;
using test::PtySession;

constexpr uint32_t nobody = 65534;
constexpr int32_t query_deny = 0x424D5144;  // the answer that takes the console

// A runtime directory of the test's own (XDG_RUNTIME_DIR on Linux), so that the listeners of
// tests running side by side never meet.
class RuntimeDir {
 public:
  RuntimeDir() {
    char name[] = "/tmp/paramlab-e2e-runtime-XXXXXX";
    if (!mkdtemp(name)) ADD_FAILURE() << "mkdtemp failed";
    path_ = name;
  }
  ~RuntimeDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string windows() const { return path_ + "/paramlab/windows"; }

 private:
  std::string path_;
};

struct Message {
  uint32_t number = 0, wparam = 0, lparam = 0;
  std::string answer;  // "deny", "pass", "no answer", or empty for the hand-off
  std::string brief() const {
    char text[32];
    std::snprintf(text, sizeof text, "%04X", number);
    return answer.empty() ? text : std::string(text) + " " + answer;
  }
};

struct Screen {
  uint32_t width = 0, height = 0, x = 0, y = 0, attributes = 0;
  int32_t length = 0;
  std::vector<std::string> rows;
};

// console-listener in the background, with its notes in a file; stopped when the test ends.
class Listener {
 public:
  // wrapper: a command the listener runs under (its words before the listener's).
  Listener(const Platform& p, const RuntimeDir& dir, const std::string& take, std::vector<std::string> more = {},
           const std::vector<std::string>& wrapper = {})
      : p_(p), notes_("listener-" + take + (more.empty() ? "" : "-" + more.back())) {
    more.insert(more.begin(), {"--take", take, "--out", (p.wine ? "Z:" : "") + notes_.path()});
    test::Command c = p.command("console-listener", more);
    c.argv.insert(c.argv.begin(), wrapper.begin(), wrapper.end());
    wrapped_ = !wrapper.empty();
    c.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
    test::ExecPlan plan(c);
    auto report = test::exec_report_pipe();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int null = open("/dev/null", O_RDWR);
      int err = open(errors_.path().c_str(), O_WRONLY | O_TRUNC);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      plan.exec_in_child(report.second);
    }
    test::await_exec(report, plan);
    // Ready once it has said which handle it listens on.
    const auto end = std::chrono::steady_clock::now() + c.timeout;
    while (notes().find("listening ") == std::string::npos) {
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        ADD_FAILURE() << "the listener ended: " << errors_.read();
        return;
      }
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "the listener did not start: " << errors_.read();
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~Listener() {
    if (pid_ <= 0) return;
    // A wrapper (unshare) may ignore the signal while it waits: the listener's group takes it, the
    // listener among them.
    kill(wrapped_ ? -pid_ : pid_, p_.wine ? SIGKILL : SIGTERM);
    kill(pid_, SIGCONT);  // a stopped listener takes the signal only once it runs
    waitpid(pid_, nullptr, 0);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  pid_t pid() const { return pid_; }
  void stop() const { kill(pid_, SIGSTOP); }
  void resume() const { kill(pid_, SIGCONT); }

  // Waits until the notes hold `text`; false when they do not within the safety time-out.
  bool wait_for_note(const std::string& text) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (notes().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The notes with their line ends as LF (the Windows listener writes CR LF).
  std::string notes() const {
    std::string text = notes_.read();
    std::erase(text, '\r');
    return text;
  }

  std::vector<Message> messages() const {
    std::vector<Message> all;
    std::istringstream in(notes());
    std::string line;
    std::regex form(R"(message 0x([0-9A-F]{4}) wParam (\d+) lParam (\d+)(?: -> (.*))?)");
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_match(line, m, form)) continue;
      all.push_back({static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)), static_cast<uint32_t>(std::stoul(m[2])),
                     static_cast<uint32_t>(std::stoul(m[3])), m[4]});
    }
    return all;
  }

  std::optional<Screen> screen() const {
    std::istringstream in(notes());
    std::string line;
    std::optional<Screen> s;
    while (std::getline(in, line)) {
      Screen head;
      if (std::sscanf(line.c_str(), "screen %ux%u cursor %u,%u attributes 0x%X length %d", &head.width, &head.height,
                      &head.x, &head.y, &head.attributes, &head.length) == 6) {
        s = head;
      } else if (s && line.rfind("row ", 0) == 0) {
        s->rows.push_back(line.substr(line.find('|') + 1));
      } else if (line.rfind("error: ", 0) == 0) {
        ADD_FAILURE() << line;
      }
    }
    return s;
  }

 private:
  const Platform& p_;
  TempFile notes_;
  TempFile errors_{"listener-errors"};
  pid_t pid_ = -1;
  bool wrapped_ = false;
};

std::vector<std::string> briefs(const std::vector<Message>& messages) {
  std::vector<std::string> out;
  for (const Message& m : messages) out.push_back(m.brief());
  return out;
}

// The index of the first row of the screen that matches each pattern in turn, or -1.
int find_block(const std::vector<std::string>& rows, const std::vector<std::string>& patterns) {
  for (size_t start = 0; start + patterns.size() <= rows.size(); ++start) {
    size_t k = 0;
    while (k < patterns.size() && std::regex_match(rows[start + k], std::regex(patterns[k]))) ++k;
    if (k == patterns.size()) return static_cast<int>(start);
  }
  return -1;
}

// What the queries carry, whichever were sent: the process id with the first, the thread id and the
// process id with 0xC336, the thread id and the same record with the second 0xC333, 0 with 0xC334.
void check_parameters(const std::vector<Message>& m, std::optional<uint32_t> pid) {
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].number, 0xC333u);
  if (pid) {
    EXPECT_EQ(m[0].wparam, *pid);
  }
  for (size_t i = 1; i < m.size(); ++i) {
    if (m[i].number == 0xC336) {
      EXPECT_EQ(m[i].lparam, m[0].wparam) << "0xC336 names the process";
    }
    if (m[i].number == 0xC333) {
      ASSERT_GE(i, 2u);
      EXPECT_EQ(m[i].wparam, m[i - 1].wparam) << "the second 0xC333 carries the thread id";
      EXPECT_EQ(m[i].lparam, m[0].lparam) << "the same record";
    }
    if (m[i].number == 0xC334) {
      EXPECT_EQ(m[i].wparam, 0u);
    }
  }
}

// height: the rows the case gave the buffer; 0, the platform's own (Linux: always 300).
void check_screen_size(const Platform& p, const Screen& s, uint32_t height = 0) {
  EXPECT_EQ(s.width, 80u);
  if (height || !p.wine) {
    EXPECT_EQ(s.height, height ? height : 300u);
  }
  EXPECT_EQ(s.attributes, 0x07u);
  EXPECT_EQ(s.length, static_cast<int32_t>(s.width * s.height * 2));
}

struct HandoffCase {
  std::string name;
  std::string take;     // the listener's --take
  std::string program;  // or "child:CASE", a case of the child program
  std::string typed;    // typed once the program waits ({ENTER} as in the program cases); empty: it does not wait
  std::vector<std::string> messages;  // what the listener notes, in order
  std::vector<std::string> rows;      // consecutive screen rows (regular expressions); empty: no screen
  int cursor_below = 0;               // the cursor's row, counted from the last of those rows
  int exit_code = 0;
  uint32_t height = 0;  // the buffer's rows when the program sets them
};

const std::vector<std::string> stepwise_rows = {"3 4 5", "5 14 5", "7 26 5"};

// Lines 6 to 304 of the 305 the child writes to a buffer of 300 rows.
std::vector<std::string> last_lines() {
  std::vector<std::string> rows;
  for (int line = 6; line < 305; ++line) rows.push_back("line " + std::to_string(line));
  return rows;
}

const std::vector<HandoffCase>& handoff_cases() {
  static const std::vector<HandoffCase> cases = {
      // Two queries, 0xC336 last, and nothing else, when nobody takes the console.
      {"NobodyTakesIt", "none", "stepwise", "{ENTER}", {"C333 pass", "C336 pass"}, {}},
      // Its three lines and below them the row the echoed Enter started.
      {"TakenAtTheFirstQuery", "first", "stepwise", "{ENTER}", {"C333 deny", "C334"}, stepwise_rows, 2},
      {"TakenAtTheSecondQuery",
       "second",
       "stepwise",
       "{ENTER}",
       {"C333 pass", "C336 deny", "C333 deny", "C334"},
       stepwise_rows,
       2},
      {"RefusedAtTheSecondQuery", "refuse", "stepwise", "{ENTER}", {"C333 pass", "C336 deny", "C333 pass"}, {}},
      // The report is written and flushed before the hand-off: it is on the screen, after the echo.
      {"ReportOfAFailedLarger",
       "first",
       "larger",
       "abc{ENTER}",
       {"C333 deny", "C334"},
       {"abc", report_head(io_result::invalid_numeric_format)},
       -1,
       io_result::invalid_numeric_format},
      // HALT takes the same exit path.
      {"AfterHalt", "first", "child:halt3", "", {"C333 deny", "C334"}, {"before halt"}, 1, 3},
      // The whole buffer of 80 x 300 from its top row, rows that scrolled out of the window too.
      {"ABufferOf300Rows", "first", "child:screen300", "", {"C333 deny", "C334"}, last_lines(), 1, 0, 300},
  };
  return cases;
}

// A listener that takes the console writes its handle into the program's memory and reads the
// screen from it, at the addresses the program gives: only the cases that take nothing run where
// another process cannot reach the program's memory.
bool takes_memory(const std::string& take) { return take == "first" || take == "second"; }
#define SKIP_WHEN_MEMORY_OUT_OF_REACH(p, take) \
  if (takes_memory(take)) SKIP_UNLESS_PLATFORM_CAN(p, Capability::reach_program_memory)

// The listener of one build and the program of another (the same platform: both are p).
void run_on_console_with(const Platform& listener_platform, const Platform& p, const HandoffCase& c) {
  SKIP_WHEN_MEMORY_OUT_OF_REACH(p, c.take);
  RuntimeDir dir;
  Listener listener(listener_platform, dir, c.take);
  test::Command command = c.program.rfind("child:", 0) == 0 ? p.child(c.program.substr(6)) : p.command(c.program);
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  PtySession session(command);
  if (!c.typed.empty()) {
    if (p.wine) session.wait_for_text(c.program == "stepwise" ? "7 26 5" : "");
    else session.wait_reading_stdin();
    session.type(p.keys(c.typed));
  }
  EXPECT_EQ(session.exit_code(), c.exit_code) << session.screen();
  const std::vector<Message> messages = listener.messages();
  EXPECT_EQ(briefs(messages), c.messages) << listener.notes();
  check_parameters(messages, p.wine ? std::nullopt : std::optional<uint32_t>(session.pid()));
  std::optional<Screen> screen = listener.screen();
  ASSERT_EQ(screen.has_value(), !c.rows.empty()) << listener.notes();
  if (!screen) return;
  check_screen_size(p, *screen, c.height);
  int top = find_block(screen->rows, c.rows);
  ASSERT_GE(top, 0) << listener.notes();
  if (c.height) {
    EXPECT_EQ(top, 0) << "the top row of the buffer comes first";
  }
  if (c.cursor_below >= 0) {
    EXPECT_EQ(screen->y, static_cast<uint32_t>(top + c.rows.size() - 1 + c.cursor_below)) << listener.notes();
    EXPECT_EQ(screen->x, 0u);
  }
}

void run_on_console(const Platform& p, const HandoffCase& c) { run_on_console_with(p, p, c); }

// The hand-off's records are 32-bit: a listener of either width takes the screen of a program of
// either width. With the other width's build (PARAMLAB_OTHER_WIDTH_BIN, its programs), both
// pairings across the widths; each build's own cases are the pairings of one width. Where that
// build has not been made (its preset alone was tested), the test is skipped and says so.
void run_across_widths(const Platform& p) {
  SKIP_UNLESS_PLATFORM_CAN(p, Capability::other_width_build);
  const char* other_bin = std::getenv("PARAMLAB_OTHER_WIDTH_BIN");
  ASSERT_TRUE(other_bin && *other_bin) << "PARAMLAB_OTHER_WIDTH_BIN is not set: the other width's programs";
  Platform other = p;
  other.bin_dir = other_bin;
  for (const char* program : {"console-listener", "stepwise"}) {
    if (!std::filesystem::exists(other.program_path(program)))
      GTEST_SKIP() << p.name << ": " << other.program_path(program)
                   << " is not there: the other width's build has not been made (scripts/test makes it first; "
                      "or build its preset)";
  }
  const HandoffCase taken = {"AcrossWidths", "first", "stepwise", "{ENTER}", {"C333 deny", "C334"}, stepwise_rows, 2};
  {
    SCOPED_TRACE("the other width's listener, this width's program");
    run_on_console_with(other, p, taken);
  }
  {
    SCOPED_TRACE("this width's listener, the other width's program");
    run_on_console_with(p, other, taken);
  }
}

void wait_for_raw_terminal(const PtySession& session) {
  int fd = open(session.slave_path().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  termios mode{};
  while (tcgetattr(fd, &mode) == 0 && (mode.c_lflag & ICANON) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  close(fd);
  EXPECT_FALSE(mode.c_lflag & ICANON) << "Wine's console never took the terminal";
}

// Standard output in a file while the program runs in a terminal: the screen is read through the
// terminal ("CONOUT$") and holds only the echoed Enter, not the redirected lines.
void run_redirected_in_terminal(const Platform& p) {
  SKIP_WHEN_MEMORY_OUT_OF_REACH(p, "first");
  RuntimeDir dir;
  Listener listener(p, dir, "first");
  TempFile out("handoff-redirected");
  test::Command command{.argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" > " + out.path()}};
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  if (p.wine) {
    test::shared_wine_prefix().ensure_server();
    for (auto& e : test::shared_wine_prefix().env()) command.env.push_back(e);
    command.argv.push_back("wine");
    command.timeout = std::chrono::seconds(90);
  }
  command.argv.push_back(p.program_path("stepwise"));
  PtySession session(command);
  // Nothing shows before the wait. Wine's console has the terminal once it left canonical mode
  // (the session knows Wine only when it starts it itself).
  if (p.wine) wait_for_raw_terminal(session);
  else session.wait_reading_stdin();
  session.type(p.keys("{ENTER}"));
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(out.read(), "3 4 5\r\n5 14 5\r\n7 26 5\r\n");
  EXPECT_EQ(briefs(listener.messages()), (std::vector<std::string>{"C333 deny", "C334"})) << listener.notes();
  std::optional<Screen> screen = listener.screen();
  ASSERT_TRUE(screen) << listener.notes();
  check_screen_size(p, *screen);
  EXPECT_EQ(find_block(screen->rows, {"3 4 5"}), -1) << listener.notes();
  EXPECT_EQ(screen->y, 1u) << listener.notes();
}

// No terminal at all: the listener takes the console, and no screen follows.
void run_without_terminal(const Platform& p) {
  SKIP_WHEN_MEMORY_OUT_OF_REACH(p, "first");
  RuntimeDir dir;
  Listener listener(p, dir, "first");
  test::Command command = p.command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  test::RunResult r = test::run_redirected(command, InputFrom::bytes("\r\n"), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "3 4 5\r\n5 14 5\r\n7 26 5\r\n");
  EXPECT_EQ(briefs(listener.messages()), (std::vector<std::string>{"C333 deny"})) << listener.notes();
}

PLATFORM_CASES(Handoff, OnTheConsole, handoff_cases(), run_on_console);

PLATFORM_TEST(Handoff, RedirectedOutputIsNotOnTheScreen) { run_redirected_in_terminal(p); }
PLATFORM_TEST(Handoff, NoTerminalNoScreen) { run_without_terminal(p); }
PLATFORM_TEST(Handoff, AcrossWidths) { run_across_widths(p); }

// Listeners that never answer hold the exit for one deadline in all, however many there are: a
// stopped one and four that accept and stay silent. The program ends with its own exit code, each
// listener is asked at most once, and the stopped one, resumed, drops the query its sender gave up.
// Without the deadline the exit would take 50 s, past the run's safety time-out of 30 s.
TEST(LinuxHandoff, SilentListenersHoldTheExitForOneDeadlineInAll) {
  RuntimeDir dir;
  Listener stopped(linux_platform(), dir, "first", {"--handle", "2"});
  std::vector<std::unique_ptr<Listener>> mute;
  for (const char* handle : {"3", "4", "5", "6"})
    mute.push_back(
        std::make_unique<Listener>(linux_platform(), dir, "mute", std::vector<std::string>{"--handle", handle}));
  stopped.stop();
  test::Command command = linux_platform().child("halt3");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  test::RunResult r = test::run_redirected(command, InputFrom::dev_null(), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_EQ(r.out, "before halt\r\n");
  for (const auto& m : mute) {
    std::vector<std::string> heard = briefs(m->messages());
    EXPECT_TRUE(heard.empty() || heard == std::vector<std::string>{"C333 no answer"}) << m->notes();
  }
  stopped.resume();
  EXPECT_TRUE(stopped.wait_for_note("-> dropped: the sender no longer waits")) << stopped.notes();
  EXPECT_EQ(stopped.notes().find("deny"), std::string::npos) << stopped.notes();
}

// The listener writes its handle only into the sender of a query that still waits for the answer:
// not into a process the query names when another sent it, not into one the sender claims to be,
// not after the sender gave up.
TEST(LinuxHandoff, TheListenerTakesOnlyASenderThatStillWaits) {
  RuntimeDir dir;
  Listener listener(linux_platform(), dir, "first", {"--handle", "10"});
  // The records, below 4 GiB as a program's are, and shared with the process the second case names.
  void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  auto* records = static_cast<volatile uint32_t*>(page);
  pid_t named = fork();
  if (named == 0) {
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    pause();
    _exit(0);
  }
  prctl(PR_SET_PTRACER, static_cast<unsigned long>(listener.pid()), 0, 0, 0);
  // Sends 0xC333 for the record at `index` naming `pid`; the answer, or none when `give_up`.
  auto query = [&](uint32_t pid, int index, bool give_up, uint32_t sender = getpid()) -> std::optional<int32_t> {
    int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/10", dir.windows().c_str());
    EXPECT_EQ(connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const uint32_t record = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(records + 2 * index));
    const uint32_t words[6] = {0xC333, pid, record, sender, static_cast<uint32_t>(gettid()), 1};
    EXPECT_EQ(send(s, words, sizeof words, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof words));
    std::optional<int32_t> answer;
    int32_t got;
    if (!give_up && recv(s, &got, sizeof got, 0) == static_cast<ssize_t>(sizeof got)) answer = got;
    close(s);
    return answer;
  };
  listener.stop();
  EXPECT_EQ(query(static_cast<uint32_t>(getpid()), 0, true), std::nullopt);
  listener.resume();
  EXPECT_TRUE(listener.wait_for_note("-> dropped: the sender no longer waits")) << listener.notes();
  EXPECT_EQ(records[1], 0u) << "a stale query took the console";
  EXPECT_EQ(query(static_cast<uint32_t>(named), 1, false), 0) << "a query naming another process passes";
  EXPECT_EQ(records[3], 0u) << "the handle went into a process the message alone named";
  EXPECT_EQ(query(static_cast<uint32_t>(named), 1, false, static_cast<uint32_t>(named)), std::nullopt)
      << "a sender that gives another's process id as its own is answered";
  EXPECT_EQ(records[3], 0u) << "the handle went into the process the sender pretended to be";
  EXPECT_TRUE(listener.wait_for_note("-> refused: the request names another process than its sender"))
      << listener.notes();
  EXPECT_EQ(query(static_cast<uint32_t>(getpid()), 2, false), query_deny);
  EXPECT_EQ(records[5], 10u) << "the sender that waits is taken";
  kill(named, SIGKILL);
  waitpid(named, nullptr, 0);
  munmap(page, 4096);
}

// A broadcast asks the listeners in ascending order of their handles, passes over a socket nobody
// listens on any more, and ends at the first denial: the listener after it hears nothing.
TEST(LinuxHandoff, TheBroadcastEndsAtTheFirstDenialInHandleOrder) {
  RuntimeDir dir;
  Listener watcher(linux_platform(), dir, "none", {"--handle", "3"});
  Listener taker(linux_platform(), dir, "first", {"--handle", "20"});
  Listener later(linux_platform(), dir, "none", {"--handle", "100"});
  {
    // Bound and closed without being removed: its name stays, and connecting to it fails.
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/7", dir.windows().c_str());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(s);
  }
  test::Command command = linux_platform().command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  PtySession session(command);
  session.wait_reading_stdin();
  session.enter();
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(briefs(watcher.messages()), (std::vector<std::string>{"C333 pass"})) << watcher.notes();
  EXPECT_EQ(briefs(taker.messages()), (std::vector<std::string>{"C333 deny", "C334"})) << taker.notes();
  EXPECT_TRUE(taker.screen()) << taker.notes();
  EXPECT_TRUE(later.messages().empty()) << later.notes();
}

// Sockets bound and closed without being removed, as killed listeners leave them: their names stay,
// and connecting to them fails at once.
void leave_stale_sockets(const RuntimeDir& dir, uint32_t first, uint32_t count) {
  fs::create_directories(dir.windows());
  fs::permissions(dir.path() + "/paramlab", fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(dir.windows(), fs::perms::owner_all, fs::perm_options::replace);
  for (uint32_t handle = first; handle < first + count; ++handle) {
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%u", dir.windows().c_str(), handle);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(s);
  }
}

// The walk of the directory lies inside the exit's deadline: past 10 000 stale sockets the listener
// with the highest handle is still asked, and takes the console. A walk that read the directory
// again for each socket took 40 s here, and the deadline ran out before it came to the listener.
TEST(LinuxHandoff, AListenerPastTenThousandStaleSocketsIsAsked) {
  RuntimeDir dir;
  leave_stale_sockets(dir, 1, 10000);
  Listener taker(linux_platform(), dir, "first", {"--handle", "10001"});
  test::Command command = linux_platform().command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  test::RunResult r = test::run_redirected(command, InputFrom::bytes("\n"), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(briefs(taker.messages()), (std::vector<std::string>{"C333 deny"})) << taker.notes();
}

// A connection to the listener `handle`; -1 when it cannot be made.
int connect_listener(const RuntimeDir& dir, uint32_t handle) {
  int s = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%u", dir.windows().c_str(), handle);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return s;
  close(s);
  return -1;
}

// Peers that connect and send nothing hold up nobody: a program that ends while they are connected
// has its console taken at once, before the listener drops them. A listener that waited for each
// peer's request in turn left the program's queries unanswered.
TEST(LinuxHandoff, IdlePeersHoldUpNoHandOff) {
  RuntimeDir dir;
  Listener listener(linux_platform(), dir, "first", {"--handle", "10"});
  test::Command command = linux_platform().command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  PtySession session(command);
  session.wait_reading_stdin();
  int idle[3];
  for (int& peer : idle) {
    peer = connect_listener(dir, 10);
    ASSERT_GE(peer, 0);
  }
  session.enter();
  EXPECT_EQ(session.exit_code(), 0);
  EXPECT_EQ(briefs(listener.messages()), (std::vector<std::string>{"C333 deny", "C334"})) << listener.notes();
  EXPECT_TRUE(listener.screen()) << listener.notes();
  EXPECT_TRUE(listener.wait_for_note("dropped: a peer that sent nothing")) << listener.notes();
  EXPECT_LT(listener.notes().find("end of screen"), listener.notes().find("dropped: a peer that sent nothing"))
      << "the screen was taken only after the idle peers were dropped:\n"
      << listener.notes();
  for (int peer : idle) close(peer);
}

// A listener in a process namespace of its own cannot see the processes outside it: the sender's
// credentials name process 0, and the listener refuses its queries, acting on no process the
// message names. Needs unprivileged user and process namespaces.
TEST(LinuxHandoff, ASenderInAnotherProcessNamespaceIsRefused) {
  const std::vector<std::string> unshare = {"unshare", "--user", "--map-root-user", "--pid", "--fork", "--kill-child"};
  test::Command probe{.argv = {unshare.begin(), unshare.end()}};
  probe.argv.push_back("true");
  if (test::run_redirected(probe).exit_code != 0)
    GTEST_SKIP() << "unshare cannot make a user and process namespace here";
  RuntimeDir dir;
  Listener listener(linux_platform(), dir, "first", {"--handle", "10"}, unshare);
  test::Command command = linux_platform().command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  test::RunResult r = test::run_redirected(command, InputFrom::bytes("\n"), OutputTo::pipe());
  EXPECT_EQ(r.exit_code, 0);
  const std::string refused = "refused: the sender's process is not visible here";
  EXPECT_EQ(briefs(listener.messages()), (std::vector<std::string>{"C333 " + refused, "C336 " + refused}))
      << listener.notes();
}

// The directory of listeners is used only when each of its levels is the user's alone.
TEST(LinuxHandoff, ADirectoryWithTheWrongOwnerOrModeIsNotUsed) {
  struct Case {
    const char* name;
    void (*spoil)(const RuntimeDir&);
    bool needs_root;
  };
  const Case cases[] = {
      {"others may enter the windows directory", [](const RuntimeDir& d) { chmod(d.windows().c_str(), 0755); }, false},
      {"the group may write the paramlab directory",
       [](const RuntimeDir& d) { chmod((d.path() + "/paramlab").c_str(), 0770); }, false},
      {"the windows directory is a link",
       [](const RuntimeDir& d) {
         fs::rename(d.windows(), d.windows() + "-real");
         fs::create_directory_symlink("windows-real", d.windows());
       },
       false},
      {"another user owns the windows directory",
       [](const RuntimeDir& d) { EXPECT_EQ(chown(d.windows().c_str(), nobody, nobody), 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && geteuid() != 0) continue;
    RuntimeDir dir;
    Listener listener(linux_platform(), dir, "first");
    c.spoil(dir);
    test::Command command = linux_platform().command("stepwise");
    command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
    PtySession session(command);
    session.wait_reading_stdin();
    session.enter();
    EXPECT_EQ(session.exit_code(), 0);
    EXPECT_TRUE(listener.messages().empty()) << listener.notes();
  }
}

// A socket in the directory that another user listens on is never sent a request: bound here, it
// listens after its process has become that user. The queries go on to the user's own listener.
TEST(LinuxHandoff, AListenerOfAnotherUserIsNotSpokenTo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to listen as another user";
  RuntimeDir dir;
  Listener own(linux_platform(), dir, "none");
  int got[2];
  ASSERT_EQ(pipe(got), 0);
  pid_t stranger = fork();
  if (stranger == 0) {
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/1", dir.windows().c_str());
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || setgid(nobody) != 0 ||
        setuid(nobody) != 0 || listen(s, 4) != 0)
      _exit(1);
    if (write(got[1], "L", 1) != 1) _exit(1);
    for (;;) {
      int peer = accept(s, nullptr, nullptr);
      char request[24];
      // Whatever arrives is reported; a denial would take the console if it were believed.
      if (recv(peer, request, sizeof request, 0) > 0 && write(got[1], "R", 1) != 1) _exit(1);
      const char deny[4] = {0x44, 0x51, 0x4D, 0x42};
      send(peer, deny, sizeof deny, MSG_NOSIGNAL);
      close(peer);
    }
  }
  close(got[1]);
  char ready = 0;
  ASSERT_EQ(read(got[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'L');
  test::Command command = linux_platform().command("stepwise");
  command.env.push_back({"XDG_RUNTIME_DIR", dir.path()});
  test::RunResult r = test::run_redirected(command, InputFrom::bytes("\n"), OutputTo::pipe());
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
  EXPECT_EQ(r.exit_code, 0);
  fcntl(got[0], F_SETFL, O_NONBLOCK);
  EXPECT_NE(read(got[0], &ready, 1), 1) << "the stranger was sent a request";
  close(got[0]);
  EXPECT_EQ(briefs(own.messages()), (std::vector<std::string>{"C333 pass", "C336 pass"})) << own.notes();
}

}  // namespace
}  // namespace paramlab::e2e
