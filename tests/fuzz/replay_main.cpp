// The replay driver of a fuzz target, for a build without libFuzzer: the target's corpus, then a
// fixed count of seeded blind mutations; the input that ends a run is kept and named.
//
//   fuzz_NAME [-seed=N] [-mutations=N] [-max_total_time=S] [-timeout=S] [-max_len=N]
//             [-artifact_prefix=P] PATH...
//
// Each PATH is an input file or a directory of them (read in name order). Every input is run
// once; then mutations 0 to N-1 of the seed (tests/fuzz/replay_mutate.h), each made from the
// corpus alone, so a run is the same on every machine and a find is replayed by its file or by its
// seed and number. A fault, a failed check or an input that runs past -timeout ends the run: the
// input is kept as P crash-HASH (or timeout-HASH) and the line to replay it is printed. A run
// stops early after -max_total_time seconds and says so (0, the default: no limit).
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "replay_guard.h"
#include "replay_mutate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

using namespace paramlab::replay;
namespace fs = std::filesystem;

namespace {

struct Options {
  uint64_t seed = 1;
  uint64_t mutations = 0;
  double max_total_time = 0;
  unsigned timeout = 10;
  size_t max_len = 0;  // 0: 4096, or the largest corpus input if that is larger
  std::string artifact_prefix;
  std::vector<std::string> paths;
};

[[noreturn]] void usage(const char* program, const std::string& wrong) {
  std::fprintf(stderr,
               "%s: cannot take '%s'\nusage: %s [-seed=N] [-mutations=N] [-max_total_time=S] [-timeout=S] "
               "[-max_len=N] [-artifact_prefix=P] PATH...\n",
               program, wrong.c_str(), program);
  std::exit(2);
}

uint64_t number(const char* program, const std::string& arg, const std::string& text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') usage(program, arg);
  return value;
}

Options parse(int argc, char** argv) {
  Options o;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq), value = eq == std::string::npos ? "" : arg.substr(eq + 1);
    if (arg.empty() || arg[0] != '-') o.paths.push_back(arg);
    else if (name == "-seed") o.seed = number(argv[0], arg, value);
    else if (name == "-mutations") o.mutations = number(argv[0], arg, value);
    else if (name == "-max_total_time") o.max_total_time = static_cast<double>(number(argv[0], arg, value));
    else if (name == "-timeout") o.timeout = static_cast<unsigned>(number(argv[0], arg, value));
    else if (name == "-max_len") o.max_len = number(argv[0], arg, value);
    else if (name == "-artifact_prefix" && eq != std::string::npos) o.artifact_prefix = value;
    else usage(argv[0], arg);
  }
  if (o.paths.empty()) usage(argv[0], "(no input path)");
  return o;
}

struct Input {
  std::string name;
  Bytes bytes;
};

bool read_file(const fs::path& path, Bytes& into) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  into.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The inputs of every path, a directory's in name order; a path that cannot be read fails the run.
std::vector<Input> load(const char* program, const std::vector<std::string>& paths) {
  std::vector<Input> inputs;
  for (const std::string& path : paths) {
    std::error_code error;
    std::vector<fs::path> files;
    if (fs::is_directory(path, error)) {
      for (const fs::directory_entry& e : fs::directory_iterator(path, error))
        if (e.is_regular_file(error)) files.push_back(e.path());
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(path);
    }
    if (error) {
      std::fprintf(stderr, "%s: cannot read %s: %s\n", program, path.c_str(), error.message().c_str());
      std::exit(1);
    }
    for (const fs::path& file : files) {
      Input input{file.string(), {}};
      if (!read_file(file, input.bytes)) {
        std::fprintf(stderr, "%s: cannot read %s\n", program, input.name.c_str());
        std::exit(1);
      }
      inputs.push_back(std::move(input));
    }
  }
  return inputs;
}

std::string base_name(const char* program) {
  std::string name = fs::path(program).filename().string();
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const std::string me = base_name(argv[0]);
  const std::vector<Input> inputs = load(me.c_str(), options.paths);
  std::vector<Bytes> corpus;
  size_t largest = 0;
  for (const Input& input : inputs) {
    corpus.push_back(input.bytes);
    largest = std::max(largest, input.bytes.size());
  }
  const size_t max_len = options.max_len ? options.max_len : std::max<size_t>(4096, largest);

  // Kept inputs go where the prefix names from here: a target's set-up may change directory.
  const std::string prefix = fs::absolute(options.artifact_prefix.empty() ? "./" : options.artifact_prefix).string();
  start_guard(prefix.c_str(), argv[0], options.timeout);
  LLVMFuzzerInitialize(&argc, &argv);
  if (options.mutations)
    std::printf("%s: %zu corpus inputs, then mutations 0 to %" PRIu64 " of seed %" PRIu64 " (at most %zu bytes)\n",
                me.c_str(), inputs.size(), options.mutations - 1, options.seed, max_len);
  else
    std::printf("%s: %zu corpus inputs\n", me.c_str(), inputs.size());
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  char described[600];
  for (const Input& input : inputs) {
    std::snprintf(described, sizeof described, "corpus input %s", input.name.c_str());
    guard_input(input.bytes.data(), input.bytes.size(), described);
    LLVMFuzzerTestOneInput(input.bytes.data(), input.bytes.size());
    input_done();
  }
  const double corpus_seconds = seconds();

  uint64_t done = 0;
  for (; done < options.mutations; ++done) {
    if (options.max_total_time > 0 && (done & 63) == 0 && seconds() >= options.max_total_time) break;
    const Bytes b = mutation(corpus, options.seed, done, max_len);
    std::snprintf(described, sizeof described, "mutation %" PRIu64 " of seed %" PRIu64 " (%zu bytes)", done,
                  options.seed, b.size());
    guard_input(b.data(), b.size(), described);
    LLVMFuzzerTestOneInput(b.data(), b.size());
    input_done();
  }
  const double total = seconds();
  std::printf("%s: corpus clean in %.1f s; %" PRIu64 " mutations clean in %.1f s (%.0f a second)%s\n", me.c_str(),
              corpus_seconds, done, total - corpus_seconds,
              total > corpus_seconds ? static_cast<double>(done) / (total - corpus_seconds) : 0.0,
              done < options.mutations ? ", stopped by -max_total_time" : "");
  return 0;
}
