// The Linux layer's process: standard handles, the exit code, the executable's path, the command
// line, the per-thread last error and the exception filter.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "cmdline.h"
#include "osapi.h"

namespace {

TEST(PosixCommandLine, IsThisProcessesArgumentsMadeOnce) {
  // The kernel ends each argument in this file with a NUL, so the file is read whole as binary and
  // the NULs are handed on as separators.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string arguments{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  LPSTR line = GetCommandLineA();
  EXPECT_EQ(line, posix_layer::join_command_line(arguments));
  // Both sides are pointers here, so this compares addresses: the second call returns the same
  // buffer. The check before it compares text.
  EXPECT_EQ(GetCommandLineA(), line);
}

TEST(PosixModuleFileName, CopiesThePathOrTruncatesAsWindowsDoes) {
  std::string path = std::filesystem::read_symlink("/proc/self/exe");
  DWORD length = static_cast<DWORD>(path.size());
  for (HMODULE module : {static_cast<HMODULE>(nullptr), GetModuleHandleA(nullptr)}) {
    // The sizes lie on both sides of the limit: `length` is one too small because the NUL needs
    // room too, and length + 1 is the first that fits.
    for (DWORD size : {0u, 1u, 5u, length, length + 1, length + 100}) {
      SCOPED_TRACE(size);
      // The filler shows how far the call wrote. With size 5 it returns 5, stores four characters
      // and a NUL, and leaves buffer[5] as '#'.
      std::string buffer(length + 100, '#');
      SetLastError(0);
      DWORD result = GetModuleFileNameA(module, buffer.data(), size);
      if (size > length) {
        EXPECT_EQ(result, length);
        EXPECT_EQ(buffer.c_str(), path);
      } else {
        EXPECT_EQ(result, size);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
        // With size 0 not even a NUL is stored, and size - 1 would wrap round to 4294967295.
        if (size > 0) {
          EXPECT_EQ(buffer.c_str(), path.substr(0, size - 1));
        }
        EXPECT_EQ(buffer[size], '#');
      }
    }
  }
  char buffer[16];
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleA("kernel32"), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(PosixStdHandle, StandardHandlesReachDescriptorsZeroToTwo) {
  struct Case {
    DWORD which;
    int fd;
  };
  for (Case c : {Case{STD_INPUT_HANDLE, 0}, Case{STD_OUTPUT_HANDLE, 1}, Case{STD_ERROR_HANDLE, 2}}) {
    SCOPED_TRACE(c.fd);
    int saved = dup(c.fd);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    bool input = c.fd == 0;
    // Standard input gets the pipe's reading end, the two outputs its writing end; the test holds
    // the opposite end.
    dup2(input ? ends[0] : ends[1], c.fd);
    HANDLE h = GetStdHandle(c.which);
    char byte = 'x';
    DWORD done = 0;
    if (input) {
      ASSERT_EQ(write(ends[1], "s", 1), 1);
      EXPECT_TRUE(ReadFile(h, &byte, 1, &done, nullptr));
    } else {
      EXPECT_TRUE(WriteFile(h, "s", 1, &done, nullptr));
      EXPECT_EQ(read(ends[0], &byte, 1), 1);
    }
    // The real descriptor is put back before the remaining checks, as a failure among them would
    // be printed to descriptor 1.
    dup2(saved, c.fd);
    close(saved);
    close(ends[0]);
    close(ends[1]);
    EXPECT_EQ(done, 1u);
    EXPECT_EQ(byte, 's');
    // The runtime keeps handles in 32 bits.
    EXPECT_EQ(os_handle(os_handle_value(h)), h);
    // Null and INVALID_HANDLE_VALUE both have meanings of their own, so descriptor 0 cannot simply
    // be handed out as the number 0.
    EXPECT_NE(h, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
  }
}

TEST(PosixStdHandle, ClosedDescriptorHasNoHandleAndOtherNumbersAreInvalid) {
  int saved = dup(0);
  close(0);
  HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
  // Restored before the checks, so that a failing one cannot leave the process without its
  // standard input.
  dup2(saved, 0);
  close(saved);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(GetStdHandle(5), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(PosixExitProcess, ExitsAtOnceWithTheCodeItCanKeep) {
  struct Case {
    UINT code;
    int status;
  };
  // Linux keeps only the low 8 bits of an exit status. 257 becomes 1, but 256 would become 0 and
  // look like success, so 255 is expected.
  for (Case c : {Case{0, 0}, Case{3, 3}, Case{101, 101}, Case{256, 255}, Case{257, 1}}) {
    SCOPED_TRACE(c.code);
    // The call runs in a child process, because ExitProcess would otherwise end the test program.
    EXPECT_EXIT(ExitProcess(c.code), ::testing::ExitedWithCode(c.status), "");
  }
}

TEST(PosixLastError, IsKeptPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  // Starts at a value the new thread should not see, so that the 0 expected below must have come
  // from its GetLastError.
  DWORD seen = 99;
  std::thread other([&] {
    seen = GetLastError();
    SetLastError(ERROR_INVALID_HANDLE);
  });
  other.join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// Neither filter is called here, only their addresses are compared. The different return values
// keep a linker that folds identical functions from giving both one address.
LONG WINAPI first_filter(PEXCEPTION_POINTERS) { return 0; }
LONG WINAPI second_filter(PEXCEPTION_POINTERS) { return 1; }

TEST(PosixExceptionFilter, InstallingReturnsTheFilterBefore) {
  // The filter belongs to the whole process, so the one found here is put back by the last call,
  // which in turn must return the null set just before.
  LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(first_filter);
  EXPECT_EQ(SetUnhandledExceptionFilter(second_filter), first_filter);
  EXPECT_EQ(SetUnhandledExceptionFilter(nullptr), second_filter);
  EXPECT_EQ(SetUnhandledExceptionFilter(before), nullptr);
}

}  // namespace
