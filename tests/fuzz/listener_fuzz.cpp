// Fuzz target: console-listener's parsing of the requests a program sends and of the console record
// and cells they point at, through the listener's own session. The listener may reach only the
// sender's memory, and never asks for more of it at once than a record of the largest screen.
//
// Input: the --take byte (first, second, refuse, none), the count of requests less one (up to 8),
// the requests (24 bytes each, as on the socket), then the sender's memory as regions, each its
// address and size (little-endian 32-bit words) and its bytes. Seeds: real hand-offs
// (listener_seeds.sh).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "listener.h"

namespace {

[[noreturn]] void fail(const char* what, unsigned long a, unsigned long b) {
  std::fprintf(stderr, "%s (%lu, %lu)\n", what, a, b);
  std::abort();
}

uint32_t word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

struct Region {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

// The sender's memory: the input's regions; an access outside them fails, as one outside a
// program's mapped memory does.
class SenderMemory : public listener::Memory {
 public:
  uint32_t sender = 0;
  std::vector<Region> regions;

  bool write(uint32_t pid, uint32_t address, const void* data, size_t size) override {
    uint8_t* at = find(pid, address, size);
    if (at) std::memcpy(at, data, size);
    return at;
  }
  bool read(uint32_t pid, uint32_t address, void* data, size_t size) override {
    const uint8_t* at = find(pid, address, size);
    if (at) std::memcpy(data, at, size);
    return at;
  }

 private:
  uint8_t* find(uint32_t pid, uint32_t address, size_t size) {
    if (pid != sender || pid == 0) fail("the listener reached a process other than the sender", pid, sender);
    if (size > 4 * listener::max_screen_cells) fail("a read past the largest screen", size, address);
    for (Region& r : regions)
      if (address >= r.address && uint64_t{address} - r.address + size <= r.bytes.size())
        return r.bytes.data() + (address - r.address);
    return nullptr;
  }
};

std::FILE* notes = nullptr;

// A runtime directory of the target's own: nothing here reaches the user's listeners.
char runtime[] = "/tmp/paramlab-fuzz-listener-XXXXXX";

void remove_runtime() { rmdir(runtime); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!mkdtemp(runtime) || setenv("XDG_RUNTIME_DIR", runtime, 1) != 0) std::abort();
  std::atexit(remove_runtime);
  notes = std::fopen("/dev/null", "w");
  return notes ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static constexpr listener::Take takes[] = {listener::Take::first, listener::Take::second, listener::Take::refuse,
                                             listener::Take::none};
  listener::Options options;
  options.take = takes[data[0] % 4];
  const size_t count = data[1] % 8 + 1;
  if (size < 2 + count * listener::request_size) return 0;
  const uint8_t* requests = data + 2;
  SenderMemory memory;
  for (size_t at = 2 + count * listener::request_size; at + 8 <= size;) {
    const uint32_t address = word(data + at), length = word(data + at + 4);
    at += 8;
    const size_t taken = length < size - at ? length : size - at;
    memory.regions.push_back({address, std::vector<uint8_t>(data + at, data + at + taken)});
    at += taken;
  }
  listener::Session session(options, 1, notes, memory);
  for (size_t i = 0; i < count; ++i) {
    listener::Request r;
    if (!listener::parse_request(requests + i * listener::request_size, listener::request_size, r))
      fail("a request of 24 bytes refused", i, 0);
    // The server refuses a request whose process id is not its sender's before the session sees
    // it: the request's is the sender's, and never sender_untold, which no process has. Process 0,
    // a sender the platform cannot show, is no process the listener may reach.
    if (r.pid == listener::sender_untold) continue;
    memory.sender = r.pid;
    bool done = false;
    session.answer(r.message, r.wparam, r.lparam, r.pid, done);
  }
  return 0;
}
