// The Linux layer's threads: the snapshot lists the threads started through it, a suspended thread
// stops for good, a thread handle and the snapshot close as nothing, Sleep waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "fault_context.h"
#include "osapi.h"
#include "thread_faults.h"

namespace {

std::vector<DWORD> snapshot_of_this_process() {
  std::vector<DWORD> ids;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    EXPECT_EQ(entry.th32OwnerProcessID, GetCurrentProcessId());
    ids.push_back(entry.th32ThreadID);
  }
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_TRUE(CloseHandle(snapshot));
  return ids;
}

// What every thread the program starts does first (the layer's pthread_create, which this test
// executable does not link in front of the system's).
void prepare_this_thread() {
  int anchor = 0;
  posix_layer::prepare_thread_faults(&anchor);
}

bool holds(const std::vector<DWORD>& ids, DWORD id) {
  for (DWORD i : ids)
    if (i == id) return true;
  return false;
}

TEST(PosixThreads, TheSnapshotListsAStartedThreadUntilItEnds) {
  std::atomic<DWORD> id{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    prepare_this_thread();
    id = GetCurrentThreadId();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (id == 0) std::this_thread::yield();
  EXPECT_TRUE(holds(snapshot_of_this_process(), id));
  done = true;
  t.join();
  EXPECT_FALSE(holds(snapshot_of_this_process(), id));
}

TEST(PosixThreads, ASuspendedThreadStopsForGood) {
  // Static: the thread outlives the test. It spins on atomics only: once parked, it holds no lock
  // anyone could wait on.
  static std::atomic<DWORD> id{0};
  static std::atomic<unsigned long> turns{0};
  std::thread([] {
    prepare_this_thread();
    id = GetCurrentThreadId();
    for (;;) turns.fetch_add(1);
  }).detach();
  while (id == 0 || turns < 1000) std::this_thread::yield();
  HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, id);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(SuspendThread(thread), 0u);
  const unsigned long at_stop = turns.load();
  Sleep(50);
  EXPECT_EQ(turns.load(), at_stop);
  EXPECT_EQ(SuspendThread(thread), 1u) << "a second suspension counts the first";
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  EXPECT_TRUE(GetThreadContext(thread, &context)) << "the registers where it stopped";
  EXPECT_NE(posix_layer::context_instruction_pointer(context), 0u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(PosixThreads, RefusesWhatNamesNoThread) {
  CONTEXT context{};
  EXPECT_FALSE(GetThreadContext(OpenThread(THREAD_GET_CONTEXT, FALSE, GetCurrentThreadId()), &context))
      << "a running thread's registers cannot be had";
  EXPECT_EQ(OpenThread(THREAD_SUSPEND_RESUME, FALSE, 0), nullptr);
  EXPECT_EQ(SuspendThread(nullptr), static_cast<DWORD>(-1));
  EXPECT_EQ(CreateToolhelp32Snapshot(0, 0), INVALID_HANDLE_VALUE);
  THREADENTRY32 entry{};
  entry.dwSize = 4;  // too small for the entry
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  EXPECT_FALSE(Thread32First(snapshot, &entry));
}

}  // namespace
