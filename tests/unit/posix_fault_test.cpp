// The Linux layer's faults: each fault signal as the exception the filter is given, the resumption
// at the context the filter returns, the signal's default action otherwise, and the reads of the
// process's own memory that fail instead of faulting.
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "osapi.h"
// The processor's part, named by the platform file: the instruction address of a context, the
// floating-point status, the instructions that fault and which faults the processor has.
#include PARAMLAB_TEST_PROCESSOR_FAULTS_H

namespace {

// What the filter saw, checked after the thread resumed where the filter sent it.
struct Expected {
  DWORD code;
  int access;         // the access of an access violation (0 read, 1 write), or -1
  ULONG_PTR address;  // the address it touched
};
Expected expected;
EXCEPTION_RECORD seen_record;
CONTEXT seen_context;

using namespace processor_faults;

void fail(const char* why) {
  ssize_t ignored = write(STDERR_FILENO, why, std::strlen(why));
  (void)ignored;
  _exit(1);
}

// Entered by a jump from the signal handler, at the stack pointer of the fault.
PROCESSOR_RESUMED_ENTRY void resumed() {
  if (seen_record.ExceptionCode != expected.code) fail("wrong exception code\n");
  if (seen_record.ExceptionAddress != reinterpret_cast<void*>(context_ip(seen_context)))
    fail("address is not the context's\n");
  if (expected.access >= 0) {
    if (seen_record.NumberParameters != 2) fail("no access parameters\n");
    if (seen_record.ExceptionInformation[0] != static_cast<ULONG_PTR>(expected.access)) fail("wrong access\n");
    if (seen_record.ExceptionInformation[1] != expected.address) fail("wrong address\n");
  }
  if (float_flags()) fail("the floating-point status is not cleared\n");
  _exit(0);
}

LONG WINAPI resume_elsewhere(PEXCEPTION_POINTERS p) {
  seen_record = *p->ExceptionRecord;
  seen_context = *p->ContextRecord;
  set_context_ip(*p->ContextRecord, reinterpret_cast<uintptr_t>(&resumed));
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI leave_to_the_system(PEXCEPTION_POINTERS) { return EXCEPTION_CONTINUE_SEARCH; }

volatile int zero = 0;
int* volatile nowhere = nullptr;

// The faults are the point, so the checked build's own checks stay out of them.
#define FAULTING [[gnu::noinline, gnu::no_sanitize("address", "undefined")]]

FAULTING int recurse(int depth) {
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  return zero == 0 ? recurse(depth + 1) + frame[0] : 0;
}

// Frames larger than the gap the system keeps below a stack: the stack pointer leaves the stack.
FAULTING int recurse_big(int depth) {
  volatile char frame[2 << 20];
  frame[0] = static_cast<char>(depth);
  return zero == 0 ? recurse_big(depth + 1) + frame[0] : 0;
}

volatile double zero_point_zero = 0.0;
FAULTING void divide_integers() { zero = 100 / zero; }  // not 1 / x, which compiles to no division
FAULTING void divide_floats() {
  unmask_float_division();
  zero_point_zero = 1.0 / zero_point_zero;
  zero_point_zero = zero_point_zero + 1.0;  // where the processor raises it at the next instruction
}
FAULTING void write_null() { *nowhere = 1; }
FAULTING void read_null() { zero = *nowhere; }
FAULTING void illegal() { asm volatile(PROCESSOR_ILLEGAL_INSTRUCTION); }
FAULTING void privileged() { asm volatile(PROCESSOR_PRIVILEGED_INSTRUCTION); }
void overflow_the_stack() { zero = recurse(0); }
void overflow_by_big_frames() { zero = recurse_big(0); }

TEST(PosixFaultDeathTest, EachFaultReachesTheFilterAndResumesWhereItSays) {
  struct Case {
    const char* name;
    void (*fault)();
    Expected expected;
  };
  std::vector<Case> cases;
  if (integer_division_faults)
    cases.push_back({"integer division by zero", divide_integers, {STATUS_INTEGER_DIVIDE_BY_ZERO, -1, 0}});
  if (float_division_faults)
    cases.push_back({"floating-point division by zero", divide_floats, {STATUS_FLOAT_DIVIDE_BY_ZERO, -1, 0}});
  cases.insert(
      cases.end(),
      {
          {"write through null", write_null, {STATUS_ACCESS_VIOLATION, 1, 0}},
          {"read through null", read_null, {STATUS_ACCESS_VIOLATION, 0, 0}},
          {"illegal instruction", illegal, {STATUS_ILLEGAL_INSTRUCTION, -1, 0}},
          // Resumed on the spare stack: the one that ran out has no room for a call.
          {"stack overflow", overflow_the_stack, {STATUS_STACK_OVERFLOW, -1, 0}},
          {"stack overflow by frames larger than the guard", overflow_by_big_frames, {STATUS_STACK_OVERFLOW, -1, 0}},
      });
  // The kernel reports it as a protection fault of its own (SI_KERNEL) at no address. Where an
  // instruction only the system may run is an undefined one, it is the illegal instruction above.
  if (has_privileged_instruction)
    cases.push_back({"privileged instruction", privileged, {STATUS_PRIVILEGED_INSTRUCTION, -1, 0}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          expected = c.expected;
          SetUnhandledExceptionFilter(resume_elsewhere);
          set_float_flags();
          c.fault();
          fail("no fault\n");
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(PosixFaultDeathTest, WithoutAFilterOrLeftToTheSystemTheSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(nullptr);
        write_null();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(leave_to_the_system);
        illegal();
      },
      ::testing::KilledBySignal(SIGILL), "");
  if (integer_division_faults) {
    EXPECT_EXIT(
        {
          SetUnhandledExceptionFilter(leave_to_the_system);
          divide_integers();
        },
        ::testing::KilledBySignal(SIGFPE), "");
  }
  // A fault signal sent by a process is no fault: the filter is not asked.
  EXPECT_EXIT(
      {
        SetUnhandledExceptionFilter(resume_elsewhere);
        kill(getpid(), SIGSEGV);
        fail("survived\n");
      },
      ::testing::KilledBySignal(SIGSEGV), "");
}

TEST(PosixReadProcessMemory, ReadsWhatCanBeReadAndFailsOnTheRest) {
  const long page = sysconf(_SC_PAGESIZE);
  auto* pages = static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(pages, MAP_FAILED);
  std::memset(pages, 'x', page);
  ASSERT_EQ(mprotect(pages + page, page, PROT_NONE), 0);

  char buffer[16] = {};
  SIZE_T got = 99;
  EXPECT_TRUE(ReadProcessMemory(GetCurrentProcess(), pages, buffer, sizeof buffer, &got));
  EXPECT_EQ(got, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 16), std::string(16, 'x'));

  got = 99;
  EXPECT_FALSE(ReadProcessMemory(GetCurrentProcess(), pages + page - 4, buffer, sizeof buffer, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PARTIAL_COPY));
  EXPECT_EQ(got, 4u);

  got = 99;
  EXPECT_FALSE(ReadProcessMemory(GetCurrentProcess(), nullptr, buffer, sizeof buffer, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PARTIAL_COPY));
  EXPECT_EQ(got, 0u);

  EXPECT_FALSE(ReadProcessMemory(reinterpret_cast<HANDLE>(4), pages, buffer, sizeof buffer, &got));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  munmap(pages, 2 * page);
}

TEST(PosixMessageBox, WritesCaptionAndTextToStandardError) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Runtime error 200 at $00401234\r\n\r\n", "Error", MB_OK), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "no line end", "Note", MB_OK), IDOK);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Error]\nRuntime error 200 at $00401234\r\n\r\n[Note]\nno line end\n");
}

}  // namespace
