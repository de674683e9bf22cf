// The Linux layer's window messages on the wire: the request's six words, the answer, the errors.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "osapi.h"

namespace {

namespace fs = std::filesystem;

// A runtime directory of the test's own, with the directory of listeners made as a listener makes it.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/paramlab-message-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    runtime_ = name;
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    windows_ = runtime_ + "/paramlab/windows";
    ASSERT_EQ(mkdir((runtime_ + "/paramlab").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(windows_.c_str(), 0700), 0);
  }
  void TearDown() override {
    if (server_.joinable()) server_.join();
    unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(runtime_);
  }
  // A listener at `handle` that takes one request, keeps its bytes and answers `answer`.
  void listen_once(uint32_t handle, uint32_t answer) {
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%u", windows_.c_str(), handle);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(s, 1), 0);
    server_ = std::thread([this, s, answer] {
      int peer = accept(s, nullptr, nullptr);
      received_ = static_cast<int>(recv(peer, request_, sizeof request_, 0));
      unsigned char bytes[4] = {static_cast<unsigned char>(answer), static_cast<unsigned char>(answer >> 8),
                                static_cast<unsigned char>(answer >> 16), static_cast<unsigned char>(answer >> 24)};
      send(peer, bytes, sizeof bytes, MSG_NOSIGNAL);
      close(peer);
      close(s);
    });
  }
  // Ends the wait of the listener at `handle` for a request that did not come.
  void release_listener(uint32_t handle) {
    int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%u", windows_.c_str(), handle);
    connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(s);
  }
  uint32_t word(int i) const {
    return request_[4 * i] | request_[4 * i + 1] << 8 | request_[4 * i + 2] << 16 |
           static_cast<uint32_t>(request_[4 * i + 3]) << 24;
  }

  std::string runtime_, windows_;
  std::thread server_;
  // Larger than the 24 bytes expected, so that an overlong request shows in received_ instead of
  // being cut to the right size.
  unsigned char request_[64] = {};
  int received_ = -1;
};

TEST_F(Messages, ASentMessageIsSixLittleEndianWordsAndItsAnswer) {
  listen_once(77, 0xFFFFFFFE);
  SetLastError(0);
  LRESULT result = SendMessageA(reinterpret_cast<HWND>(77), 0xC334, 5, 0x12345678);
  // The join makes the thread's writes to received_ and request_ visible here; reading them
  // earlier would be a data race.
  server_.join();
  // 0xFFFFFFFE widened without its sign would come back as 4294967294.
  EXPECT_EQ(result, -2) << "a signed 32-bit result";
  ASSERT_EQ(received_, 24);
  EXPECT_EQ(word(0), 0xC334u);
  EXPECT_EQ(word(1), 5u);
  EXPECT_EQ(word(2), 0x12345678u);
  EXPECT_EQ(word(3), static_cast<uint32_t>(getpid()));
  EXPECT_EQ(word(4), static_cast<uint32_t>(gettid()));
  EXPECT_EQ(word(5), 2u) << "a sent message";
}

TEST_F(Messages, ABroadcastQueryEndsAtADenial) {
  struct Case {
    const char* name;
    uint32_t answer;
    LONG result;
  };
  const Case cases[] = {
      {"denied", BROADCAST_QUERY_DENY, 0},
      {"let pass", 0, 1},
      {"any other answer lets it pass", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listen_once(5, c.answer);
    DWORD recipients = BSM_APPLICATIONS;
    EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, 1234, 0x00400000), c.result);
    // Joined in each round, since listen_once assigns to server_ and assigning over a joinable
    // thread ends the process.
    server_.join();
    ASSERT_EQ(received_, 24);
    EXPECT_EQ(word(0), 0xC333u);
    EXPECT_EQ(word(1), 1234u);
    EXPECT_EQ(word(2), 0x00400000u);
    EXPECT_EQ(word(5), 1u) << "a broadcast query";
    // Closing a Unix socket leaves its file behind, and the next round's bind to the same path
    // would fail.
    fs::remove(windows_ + "/5");
  }
}

// Every parameter with a 32-bit form goes as that word, on a build of either width: the largest
// unsigned word, the most negative signed one, and the ends between.
TEST_F(Messages, EveryParameterWithAThirtyTwoBitFormIsSentAsItsWord) {
  struct Case {
    const char* name;
    WPARAM wParam;
    LPARAM lParam;
    uint32_t w, l;
  };
  const Case cases[] = {
      {"small", 1234, 0x00400000, 1234, 0x00400000},
      {"the largest words", UINT32_MAX, INT32_MAX, UINT32_MAX, 0x7FFFFFFF},
      {"negative addresses", 0, -1, 0, UINT32_MAX},
      {"the most negative", 0x80000000u, INT32_MIN, 0x80000000u, 0x80000000u},
  };
  uint32_t handle = 10;  // a listener of its own for each case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++handle;
    listen_once(handle, 0);
    SetLastError(0);
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(static_cast<uintptr_t>(handle)), 0xC334, c.wParam, c.lParam), 0);
    if (GetLastError() != 0) {
      ADD_FAILURE() << "refused with error " << GetLastError();
      release_listener(handle);
      server_.join();
      continue;
    }
    server_.join();
    ASSERT_EQ(received_, 24);
    EXPECT_EQ(word(1), c.w);
    EXPECT_EQ(word(2), c.l);
  }
}

TEST_F(Messages, FailuresAndNobodyListening) {
  DWORD recipients = BSM_APPLICATIONS;
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, 1, 2), 1) << "an empty directory";
  // Only a build with wider pointers has a parameter without a 32-bit form.
  if constexpr (sizeof(LPARAM) > 4) {
    const auto above_4_gib = static_cast<LPARAM>(uint64_t{1} << 32);
    EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, 1, above_4_gib), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "an address above 4 GiB";
    EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(9), 0xC334, static_cast<WPARAM>(above_4_gib), 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << "a wParam above 4 GiB";
  }
  EXPECT_EQ(SendMessageA(nullptr, 0xC334, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << "window 0";
  EXPECT_EQ(SendMessageA(reinterpret_cast<HWND>(9), 0xC334, 0, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE)) << "no such listener";
  ASSERT_EQ(chmod(windows_.c_str(), 0711), 0);
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, 1, 2), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "others may enter the directory";
  fs::remove_all(runtime_ + "/paramlab");
  EXPECT_EQ(BroadcastSystemMessageA(BSF_QUERY, &recipients, 0xC333, 1, 2), 1) << "no directory: nobody listens";
}

}  // namespace
