// Whole-process comparison: runs two commands in turns (A B A B ...) with the same input and output,
// and prints the medians of wall time, user time and peak memory and of the pairwise ratios A/B.
//
//   bench_compare RUNS INPUT OUTPUT -- A [ARG...] --vs B [ARG...]
//
// INPUT is a file given as standard input (/dev/null for none). OUTPUT is "file" (a new temporary
// file each run), "pipe" (this process reads and drops the bytes) or a path such as /dev/null.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
  double wall = 0;
  double user = 0;
  double peak_mb = 0;
  long long bytes = -1;  // bytes that reached a pipe or file
};

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(2);
}

Run run(const std::vector<char*>& argv, const std::string& input, const std::string& output) {
  int in = open(input.c_str(), O_RDONLY);
  if (in < 0) die(input.c_str());
  int out = -1, pipe_read = -1;
  std::string temp;
  if (output == "pipe") {
    int fds[2];
    if (pipe(fds) != 0) die("pipe");
    pipe_read = fds[0];
    out = fds[1];
  } else if (output == "file") {
    char name[] = "/tmp/bench_compare_XXXXXX";
    out = mkstemp(name);
    if (out < 0) die("mkstemp");
    temp = name;
  } else {
    out = open(output.c_str(), O_WRONLY);
    if (out < 0) die(output.c_str());
  }
  auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) die("fork");
  if (child == 0) {
    dup2(in, 0);
    dup2(out, 1);
    if (pipe_read >= 0) close(pipe_read);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in);
  close(out);
  Run r;
  if (pipe_read >= 0) {
    static char sink[1 << 16];
    r.bytes = 0;
    for (ssize_t n; (n = read(pipe_read, sink, sizeof sink)) != 0;) {
      if (n < 0) die("read");
      r.bytes += n;
    }
    close(pipe_read);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) die("wait4");
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.user = seconds(usage.ru_utime);
  r.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "bench_compare: %s ended with status %d\n", argv[0], status);
  if (!temp.empty()) {
    FILE* f = std::fopen(temp.c_str(), "rb");
    if (f && std::fseek(f, 0, SEEK_END) == 0) r.bytes = std::ftell(f);
    if (f) std::fclose(f);
    unlink(temp.c_str());
  }
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7 || std::strcmp(argv[4], "--") != 0) {
    std::fprintf(stderr, "usage: %s RUNS INPUT OUTPUT -- A [ARG...] --vs B [ARG...]\n", argv[0]);
    return 2;
  }
  int runs = std::atoi(argv[1]);
  std::string input = argv[2], output = argv[3];
  std::vector<char*> a, b;
  std::vector<char*>* current = &a;
  for (int i = 5; i < argc; ++i) {
    if (std::strcmp(argv[i], "--vs") == 0) current = &b;
    else current->push_back(argv[i]);
  }
  if (a.empty() || b.empty() || runs < 1) return 2;
  a.push_back(nullptr);
  b.push_back(nullptr);
  run(a, input, output);  // one warm-up each: the page cache, the input file
  run(b, input, output);
  std::vector<double> wall_a, wall_b, user_a, user_b, peak_a, peak_b, wall_ratio, user_ratio;
  long long bytes_a = -1, bytes_b = -1;
  for (int i = 0; i < runs; ++i) {
    Run ra = run(a, input, output);
    Run rb = run(b, input, output);
    wall_a.push_back(ra.wall), wall_b.push_back(rb.wall);
    user_a.push_back(ra.user), user_b.push_back(rb.user);
    peak_a.push_back(ra.peak_mb), peak_b.push_back(rb.peak_mb);
    wall_ratio.push_back(ra.wall / rb.wall);
    // A user time below the clock's tick reads as 0: the ratio is then left out.
    if (rb.user > 0) user_ratio.push_back(ra.user / rb.user);
    bytes_a = ra.bytes, bytes_b = rb.bytes;
  }
  std::printf("%-6s %12s %12s %10s\n", "", "wall s", "user s", "peak MB");
  std::printf("%-6s %12.4f %12.4f %10.2f\n", "A", median(wall_a), median(user_a), median(peak_a));
  std::printf("%-6s %12.4f %12.4f %10.2f\n", "B", median(wall_b), median(user_b), median(peak_b));
  std::printf("A/B    wall %.2f  user %s  peak %.2f  (medians of %d paired runs)\n", median(wall_ratio),
              user_ratio.empty() ? "n/a" : std::to_string(median(user_ratio)).substr(0, 4).c_str(),
              median(peak_a) / median(peak_b), runs);
  if (bytes_a != bytes_b) std::printf("note: A delivered %lld bytes, B %lld\n", bytes_a, bytes_b);
  return 0;
}
