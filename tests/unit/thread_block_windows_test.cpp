// The Windows build's per-thread blocks: a thread's first use makes its block, its exit releases it.
#include <gtest/gtest.h>

#include <thread>

#include "osapi.h"
#include "rtl_env.h"

namespace paramlab {
namespace {

DWORD WINAPI do_nothing(LPVOID) { return 0; }

TEST(ThreadBlock, AThreadsBlockIsMadeOnFirstUseAndReleasedAtItsExit) {
  INOUTRES() = 0;  // this thread's block is made
  const int32_t before = LIVE_THREADVARS();
  std::thread([before] {
    EXPECT_EQ(LIVE_THREADVARS(), before);
    INOUTRES() = io_result::disk_write_error;
    EXPECT_EQ(LIVE_THREADVARS(), before + 1);
  }).join();
  EXPECT_EQ(LIVE_THREADVARS(), before);
  // Many threads that use their standard files and result codes leave nothing behind.
  for (int i = 0; i < 1000; ++i) {
    std::thread([i] {
      ASSIGN(OUTPUT(), "");
      INOUTRES() = static_cast<uint16_t>(i);
      ERRNO() = i;
    }).join();
  }
  EXPECT_EQ(LIVE_THREADVARS(), before);
  // A system thread that never touches the runtime makes no block.
  HANDLE bare = CreateThread(nullptr, 0, do_nothing, nullptr, 0, nullptr);
  ASSERT_NE(bare, nullptr);
  WaitForSingleObject(bare, INFINITE);
  CloseHandle(bare);
  EXPECT_EQ(LIVE_THREADVARS(), before);
  EXPECT_EQ(INOUTRES(), 0);
}

// The block is found again after a failed system call without disturbing the error it left.
TEST(ThreadBlock, AFirstUseKeepsTheSystemsLastError) {
  std::thread([] {
    SetLastError(ERROR_FILE_NOT_FOUND);
    INOUTRES() = 0;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  }).join();
}

}  // namespace
}  // namespace paramlab
