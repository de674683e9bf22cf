// The replay driver's guard on Windows: the process's last exception filter, abort's signal and a
// watchdog thread keep the input that was running, then end the process.
#include <windows.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "replay_guard.h"

namespace paramlab::replay {

namespace {

char prefix[1024];
char program[1024];
unsigned timeout_ms = 0;

// The input that runs; written by the main thread only, read by whichever thread ends the run.
const uint8_t* volatile current_data = nullptr;
volatile size_t current_size = 0;
const char* volatile current_described = "no input yet";
std::atomic<bool> running{false};
std::atomic<ULONGLONG> started_at{0};
std::atomic<bool> ending{false};

void say(const char* text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// FNV-1a over the input: its kept file's name, the same for the same bytes.
uint64_t hash_of(const uint8_t* data, size_t size) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (size_t k = 0; k < size; ++k) h = (h ^ data[k]) * 0x100000001B3ull;
  return h;
}

// Writes the running input to PREFIX KIND-HASH, says what ended the run and how to replay it, and
// ends the process with exit_code. Only the first thread to come here does it; the others wait.
[[noreturn]] void keep_and_end(const char* kind, const char* why, unsigned exit_code) {
  if (ending.exchange(true)) {
    for (;;) Sleep(INFINITE);
  }
  const uint8_t* data = current_data;
  const size_t size = current_data ? current_size : 0;
  char path[1200];
  std::snprintf(path, sizeof path, "%s%s-%016llx", prefix, kind, static_cast<unsigned long long>(hash_of(data, size)));
  char line[2400];
  std::snprintf(line, sizeof line, "==replay== %s: %s, during %s\n", program, why, current_described);
  say(line);
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const bool kept = file != INVALID_HANDLE_VALUE && WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) &&
                    written == size;
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  if (kept) std::snprintf(line, sizeof line, "==replay== input kept as %s\n==replay== replay: %s %s\n", path, program, path);
  else std::snprintf(line, sizeof line, "==replay== the input could not be written to %s (error %lu)\n", path, GetLastError());
  say(line);
  TerminateProcess(GetCurrentProcess(), exit_code);
  for (;;) Sleep(INFINITE);
}

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction (a failed check's trap, ud2)";
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_INT_OVERFLOW: return "integer overflow";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "array bounds exceeded";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned data";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case 0xC0000409: return "stack buffer overrun (fast fail)";
    default: return "exception";
  }
}

LONG WINAPI last_filter(EXCEPTION_POINTERS* e) {
  char why[200];
  std::snprintf(why, sizeof why, "%s, exception 0x%08lx at %p", exception_name(e->ExceptionRecord->ExceptionCode),
                e->ExceptionRecord->ExceptionCode, e->ExceptionRecord->ExceptionAddress);
  keep_and_end("crash", why, 1);
}

// abort(): a failed library assertion, a smashed canary, a failed checked string function, and the
// targets' own mismatches.
void on_abort(int) { keep_and_end("crash", "abort (a failed check or a mismatch with the model)", 1); }

DWORD WINAPI watchdog(LPVOID started) {
  SetEvent(static_cast<HANDLE>(started));
  for (;;) {
    Sleep(200);
    if (running.load() && GetTickCount64() - started_at.load() > timeout_ms) {
      char why[100];
      std::snprintf(why, sizeof why, "an input ran longer than %u s", timeout_ms / 1000);
      keep_and_end("timeout", why, 70);
    }
  }
}

}  // namespace

void start_guard(const char* artifact_prefix, const char* program_name, unsigned timeout_seconds) {
  std::snprintf(prefix, sizeof prefix, "%s", artifact_prefix);
  std::snprintf(program, sizeof program, "%s", program_name);
  // Room on the stack for the filter after a stack overflow.
  ULONG guarantee = 64 * 1024;
  SetThreadStackGuarantee(&guarantee);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(last_filter);
  std::signal(SIGABRT, on_abort);
  if (timeout_seconds == 0) return;
  timeout_ms = timeout_seconds * 1000;
  // The run goes on once the thread has started: a process that ends while one of its threads is
  // still being started can crash under Wine.
  HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 64 * 1024, watchdog, started, 0, nullptr);
  if (thread) {
    WaitForSingleObject(started, INFINITE);
    CloseHandle(thread);
  }
  CloseHandle(started);
}

void guard_input(const uint8_t* data, size_t size, const char* described) {
  current_described = described;
  current_size = size;
  current_data = data;
  started_at.store(GetTickCount64());
  running.store(true);
}

void input_done() { running.store(false); }

}  // namespace paramlab::replay
