// Wine prefix set-up under a lock file, and the persistent server the runs connect to.
#include "wine.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "deadline.h"
#include "failure.h"
#include "process_run.h"

namespace paramlab::test {
namespace {

// Prepares a Wine prefix directory for test runs and keeps a wineserver alive in it. The
// constructor checks for the tools, takes a lock file beside the directory, settles arch_ and
// calls set_up() unless the ready mark exists. That mark is written last, so a set-up that broke
// off is run again. ensure_server() takes the same lock, which makes processes sharing the prefix
// start the server in turn. The Wine commands go through run_redirected() with env(), which needs
// dir_ and arch_ filled in.
constexpr const char* kReadyMark = "/.paramlab-prefix-ready";

// Holds an exclusive flock on `path` for its lifetime; fails after `limit`.
class FileLock {
 public:
  FileLock(const std::string& path, std::chrono::milliseconds limit) {
    // The lock belongs to the open file, so a lingering server that inherited the descriptor would
    // keep it held; O_CLOEXEC prevents that. For the same reason a second FileLock on this path
    // within one process waits too.
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) fail_errno("open " + path);
    const Deadline deadline(limit);
    // Trying without blocking and sleeping in between lets the deadline apply; a plain LOCK_EX
    // could wait forever.
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (deadline.passed()) {
        // The destructor does not run when the constructor throws, so the descriptor is closed by
        // hand.
        close(fd_);
        fail("lock " + path + " still held by another test process after " + std::to_string(deadline.limit_ms()) +
             " ms");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Closing releases the lock. The file stays behind, and its mere existence means nothing.
  ~FileLock() { close(fd_); }

 private:
  int fd_ = -1;
};

bool on_path(const std::string& name) {
  try {
    // Building the plan looks the program up and throws when it is missing; nothing is started.
    const ExecPlan plan(Command{.argv = {name}});
    return true;
  } catch (const HarnessFailure&) {
    return false;
  }
}

// The width of a prefix: its registry's, once it is made; else the one asked for.
std::string prefix_arch(const std::string& dir) {
  // A registry that does not exist yet yields no lines, which leads to the environment variable. A
  // line "#arch=win64" gives "win64".
  std::ifstream registry(dir + "/system.reg");
  for (std::string line; std::getline(registry, line);)
    if (line.rfind("#arch=", 0) == 0) return line.substr(6);
  const char* asked = std::getenv("PARAMLAB_WINEARCH");
  return asked && *asked ? asked : "win32";
}

}  // namespace

std::string wine_debug_channels() {
  const char* asked = std::getenv("PARAMLAB_WINEDEBUG");
  return asked && *asked ? asked : "-all";
}

void pass_on_heap_reports(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(":heap:") != std::string::npos) std::cerr << "wine heap check: " << line << "\n";
}

WinePrefix::WinePrefix(std::string dir, std::chrono::seconds setup_timeout, int linger_seconds)
    : dir_(std::filesystem::absolute(dir).lexically_normal().string()),
      setup_timeout_(setup_timeout),
      linger_seconds_(linger_seconds) {
  // Normalizing keeps a trailing slash: with "/tmp/pfx/" the lock would become "/tmp/pfx/.lock",
  // inside the prefix instead of beside it.
  if (!dir_.empty() && dir_.back() == '/') dir_.pop_back();
  if (const auto why = unavailable_reason(); !why.empty()) fail("Wine cannot run here: " + why);
  std::filesystem::create_directories(std::filesystem::path(dir_).parent_path());
  const FileLock lock(dir_ + ".lock", setup_timeout_);
  // Read under the lock, so that a registry another process is still setting up is not seen half
  // made.
  arch_ = prefix_arch(dir_);
  if (!std::filesystem::exists(dir_ + kReadyMark)) set_up();
}

EnvVars WinePrefix::env() const {
  return {{"WINEPREFIX", dir_},
          {"WINEARCH", arch_},
          {"WINEDEBUG", wine_debug_channels()},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt}};
}

void WinePrefix::set_up() const {
  const auto step = [&](std::vector<std::string> argv, EnvVars extra = {}, bool check = true) {
    EnvVars env = this->env();
    env.insert(env.end(), extra.begin(), extra.end());
    const auto r = run_redirected(Command{.argv = argv, .env = env, .timeout = setup_timeout_}, InputFrom::dev_null(),
                                  OutputTo::pipe(), OutputTo::pipe());
    if (check && r.exit_code != 0) {
      std::string line;
      for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
      fail("Wine prefix set-up step `" + line + "` exited with " + std::to_string(r.exit_code) + "; stdout " +
           printable(r.out) + ", stderr " + printable(r.err));
    }
  };
  // Without the optional add-on installers: console runs need none of them.
  step({"wineboot", "-i"}, {{"WINEDLLOVERRIDES", "mscoree,mshtml="}});
  step({"wine", "reg", "add", "HKCU\\Software\\Wine\\Drivers", "/v", "Graphics", "/d", "null", "/f"});
  step({"wine", "reg", "add", "HKCU\\Software\\Wine\\WineDbg", "/v", "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0",
        "/f"});
  step({"wineserver", "-k"}, {}, false);  // the registry is saved when the server ends
  // Waits until the server is gone, so the registry is on disk before the mark says the prefix is
  // ready. Exit codes of both server calls are ignored.
  step({"wineserver", "-w"}, {}, false);
  std::ofstream(dir_ + kReadyMark) << "set up by the paramlab test harness\n";
}

void WinePrefix::ensure_server() const {
  const FileLock lock(dir_ + ".lock", setup_timeout_);
  // The server outlives this call and would hold the write end of a pipe open, so its output goes
  // to the null device.
  const auto started = run_redirected(Command{.argv = {"wineserver", "-p" + std::to_string(linger_seconds_)},
                                              .env = env(),
                                              .timeout = std::chrono::seconds(30)},
                                      InputFrom::dev_null(), OutputTo::dev_null(), OutputTo::dev_null());
  // A process that started it through here held the lock until its warm-up run was over, so none
  // is needed now.
  if (started.exit_code != 0) return;  // one is running already
  const auto warm = run_redirected(
      Command{.argv = {"wine", "cmd.exe", "/c", "exit"}, .env = env(), .timeout = setup_timeout_},
      InputFrom::dev_null(), OutputTo::dev_null(), OutputTo::dev_null());
  if (warm.exit_code != 0) fail("`wine cmd.exe /c exit` in " + dir_ + " exited with " + std::to_string(warm.exit_code));
}

// Takes no lock and ignores the exit codes: having no server is no error, but other test processes
// using the prefix lose theirs.
void WinePrefix::shutdown() const {
  run_redirected(Command{.argv = {"wineserver", "-k"}, .env = env(), .timeout = std::chrono::seconds(30)},
                 InputFrom::dev_null(), OutputTo::dev_null(), OutputTo::dev_null());
  run_redirected(Command{.argv = {"wineserver", "-w"}, .env = env(), .timeout = std::chrono::seconds(30)},
                 InputFrom::dev_null(), OutputTo::dev_null(), OutputTo::dev_null());
}

std::string wine_prefix_dir() {
  if (const char* dir = std::getenv("PARAMLAB_WINEPREFIX"); dir && *dir) return dir;
#ifdef PARAMLAB_WINEPREFIX_DEFAULT
  return PARAMLAB_WINEPREFIX_DEFAULT;
#else
  // The user id keeps users of one temporary directory apart.
  return (std::filesystem::temp_directory_path() / ("paramlab-wineprefix-" + std::to_string(getuid()))).string();
#endif
}

const WinePrefix& shared_wine_prefix() {
  // Initialized once even with several threads calling; if the constructor throws, the next call
  // tries again.
  static const WinePrefix prefix(wine_prefix_dir());
  return prefix;
}

std::string WinePrefix::unavailable_reason() {
  std::string missing;
  for (const char* tool : {"wine", "wineserver", "wineboot"})
    if (!on_path(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool + " not on PATH";
  return missing;
}

}  // namespace paramlab::test
