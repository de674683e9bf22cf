// The unit tests' entry point in the Windows build: runs the tests, then ends once no thread is still starting.
#include <windows.h>
#include <gtest/gtest.h>
#include <tlhelp32.h>

#include <atomic>
#include <cstdio>

// Under Wine, a process that ends while one of its threads is still being started crashes now and
// then inside Wine (SIGSEGV after the last line of output, at times before the output is flushed),
// and a run whose tests all passed ends as a crash. GoogleTest's Windows build starts such a thread
// the first time a test uses one of its per-thread values (a scoped trace, a skip, a failure),
// often a moment before the process ends; threads of the tests' own are joined. So the run ends
// only when every thread the system counts in the process has come as far as the loader's start
// of threads, which each new thread passes when its start-up is done.
namespace {

std::atomic<long> started_threads{1};  // the main thread is counted from the start

void NTAPI count_threads(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) started_threads.fetch_add(1);
  if (reason == DLL_THREAD_DETACH) started_threads.fetch_sub(1);
}

// Every thread of this process the system knows, started or not; -1 when it cannot say.
long threads_of_this_process() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  long n = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snapshot);
  return n;
}

void await_thread_start_ups() {
  for (int waited_ms = 0; threads_of_this_process() > started_threads.load(); ++waited_ms) {
    if (waited_ms == 30000) {
      std::fputs("a thread of the test process has not started after 30 s; ending anyway\n", stderr);
      return;
    }
    Sleep(1);
  }
}

}  // namespace

// Run by the loader in each thread as it starts and as it ends (the executable's thread callbacks).
extern "C" __attribute__((section(".CRT$XLP"), used)) const PIMAGE_TLS_CALLBACK paramlab_count_threads = count_threads;

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  await_thread_start_ups();
  return result;
}
