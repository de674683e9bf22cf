// The fault filter on both platforms, given exceptions made up by the test: the prefetch test, the
// exception table, the pending faults and the faults that are not the program's.
#include <gtest/gtest.h>

#include <vector>

#include "arch/fault_entry.h"
#include "arch/prefetch.h"
#include "arch/processor_fault.h"
#include "error_numbers.h"
#include "system/fault.h"

namespace paramlab {
namespace {

// The instructions of the tests below are x86 code; on 64-bit ARM no prefetch faults.
#if defined(__i386__) || defined(__x86_64__)
TEST(IsPrefetch, LooksPastPrefixesAtTheInstruction) {
  struct Case {
    const char* name;
    std::vector<uint8_t> code;  // padded to 16 bytes with nop (0x90)
    bool prefetch;
  };
  const bool long_mode = sizeof(void*) == 8;  // x86-64, where 40..4F are REX prefixes
  const std::vector<uint8_t> fifteen_prefixes(15, 0x2E);
  std::vector<uint8_t> fourteen_then_prefetch(14, 0x66);
  fourteen_then_prefetch.push_back(0x0F);
  fourteen_then_prefetch.push_back(0x18);  // the sixteenth byte read
  const Case cases[] = {
      {"prefetch", {0x0F, 0x18, 0x00}, true},
      {"3DNow! prefetch", {0x0F, 0x0D, 0x08}, true},
      {"every prefix before it",
       {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x0F, 0x18, 0x00},
       true},
      {"another two-byte instruction", {0x0F, 0x1F, 0x00}, false},
      {"a prefix before a store", {0x66, 0x89, 0x00}, false},
      {"a plain store", {0x89, 0x00}, false},
      // 48 is REX.W on x86-64 and dec eax, an instruction of its own, on i386.
      {"REX before the prefetch", {0x48, 0x0F, 0x18, 0x00}, long_mode},
      {"REX after a legacy prefix, before the 3DNow! prefetch", {0x66, 0x41, 0x0F, 0x0D, 0x08}, long_mode},
      {"REX before a store", {0x48, 0x89, 0x00}, false},
      {"a byte that is no prefix before the prefetch", {0x90, 0x0F, 0x18, 0x00}, false},
      {"fifteen prefixes", fifteen_prefixes, false},
      {"fourteen prefixes and the prefetch", fourteen_then_prefetch, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> code = c.code;
    code.resize(16, 0x90);
    EXPECT_EQ(IS_PREFETCH(code.data()), c.prefetch);
  }
}

// The test has to answer false for an unreadable address instead of faulting itself, since it is
// meant for addresses taken from a fault.
TEST(IsPrefetch, MemoryThatCannotBeReadIsNoPrefetch) {
  EXPECT_FALSE(IS_PREFETCH(nullptr));
  EXPECT_FALSE(IS_PREFETCH(reinterpret_cast<const void*>(16)));
}
#endif

// An exception as the system hands it to the filter, raised on the program's stack.
struct MadeUpException {
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  // These pointers refer to this object's own members, so a copy would still lead to the
  // original's record and context. The tests build each exception in place.
  EXCEPTION_POINTERS pointers{&record, &context};

  MadeUpException(DWORD code, const void* address) {
    record.ExceptionCode = code;
    record.ExceptionAddress = const_cast<void*>(address);
    SET_CONTEXT_IP(context, reinterpret_cast<uintptr_t>(address));
    SET_CONTEXT_STACK_SEGMENT(context, ENTRYSTACKSEGMENT);
  }
  LONG filter() { return FAULT_FILTER(&pointers); }
};

// Gives each test an empty list of pending faults and an entry stack segment equal to the current
// one, so that a made-up exception counts as the program's own unless the test changes it.
class FaultFilter : public ::testing::Test {
 protected:
  void SetUp() override {
    ENTRYSTACKSEGMENT = CURRENT_STACK_SEGMENT();
    EXCEPTLEVEL = 0;
  }
  void TearDown() override { EXCEPTLEVEL = 0; }
  // An ordinary store padded with nops to 16 bytes, enough for the prefetch test to read. It
  // serves as a fault address and is not executed.
  const uint8_t store[16] = {0x89, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90,
                             0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
};

TEST_F(FaultFilter, MapsEachExceptionToItsRunTimeError) {
  struct Case {
    DWORD code;
    uint8_t error;
    bool reset_fpu;
  };
  const Case cases[] = {
      {STATUS_ACCESS_VIOLATION, run_error::access_violation, true},
      {STATUS_ILLEGAL_INSTRUCTION, run_error::access_violation, true},
      {STATUS_ARRAY_BOUNDS_EXCEEDED, run_error::range_check, false},
      {STATUS_FLOAT_DENORMAL_OPERAND, run_error::float_underflow, true},
      {STATUS_FLOAT_DIVIDE_BY_ZERO, run_error::division_by_zero, true},
      {STATUS_FLOAT_INEXACT_RESULT, run_error::invalid_float_operation, true},
      {STATUS_FLOAT_INVALID_OPERATION, run_error::invalid_float_operation, true},
      {STATUS_FLOAT_OVERFLOW, run_error::float_overflow, true},
      {STATUS_FLOAT_STACK_CHECK, run_error::invalid_float_operation, true},
      {STATUS_FLOAT_UNDERFLOW, run_error::float_underflow, true},
      {STATUS_INTEGER_DIVIDE_BY_ZERO, run_error::division_by_zero, true},
      {STATUS_INTEGER_OVERFLOW, run_error::arithmetic_overflow, false},
      {STATUS_PRIVILEGED_INSTRUCTION, run_error::privileged_instruction, false},
      {STATUS_STACK_OVERFLOW, run_error::stack_overflow, false},
      {STATUS_CONTROL_C_EXIT, run_error::unhandled_exception, true},
      {0xE06D7363, run_error::unhandled_exception, true},  // an error-severity code of no one here
      {0xC0001234, run_error::unhandled_exception, true},
      {0x80000003, run_error::no_wide_functions, true},  // a warning: not of error severity
      {0x40010005, run_error::no_wide_functions, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.code);
    EXCEPTLEVEL = 0;
    MadeUpException e(c.code, store);
    ASSERT_EQ(e.filter(), EXCEPTION_CONTINUE_EXECUTION);
    EXPECT_EQ(e.record.ExceptionCode, 0u);
    EXPECT_EQ(CONTEXT_IP(e.context), reinterpret_cast<uintptr_t>(&JUMPTOHANDLEERRORFRAME));
    ASSERT_EQ(EXCEPTLEVEL, 1);
    EXPECT_EQ(EXCEPTEIP[0], static_cast<const void*>(store));
    EXPECT_EQ(EXCEPTERROR[0], c.error);
    EXPECT_EQ(RESETFPU[0], c.reset_fpu);
  }
}

#if defined(__i386__) || defined(__x86_64__)
// An SSE trap that comes as one code for several is told by the unmasked flags that were raised:
// its run-time error is the one of that exception's own code.
TEST(SseTrapCode, TheRaisedUnmaskedFlagNamesTheException) {
  constexpr uint32_t all_masked = 0x1F80;
  const struct {
    const char* what;
    uint32_t sse_status;
    DWORD code;
  } cases[] = {
      {"division by zero unmasked", (all_masked & ~0x200u) | 0x04, STATUS_FLOAT_DIVIDE_BY_ZERO},
      {"overflow unmasked", (all_masked & ~0x400u) | 0x08, STATUS_FLOAT_OVERFLOW},
      {"underflow unmasked", (all_masked & ~0x800u) | 0x10, STATUS_FLOAT_UNDERFLOW},
      {"invalid unmasked", (all_masked & ~0x080u) | 0x01, STATUS_FLOAT_INVALID_OPERATION},
      {"denormal unmasked", (all_masked & ~0x100u) | 0x02, STATUS_FLOAT_DENORMAL_OPERAND},
      {"inexact unmasked", (all_masked & ~0x1000u) | 0x20, STATUS_FLOAT_INEXACT_RESULT},
      // A masked flag raised earlier is left standing beside the one that trapped.
      {"a masked inexact beside an unmasked division", 0x1D80 | 0x20 | 0x04, STATUS_FLOAT_DIVIDE_BY_ZERO},
      {"invalid before division, both unmasked", (0x1980 & ~0x080u) | 0x05, STATUS_FLOAT_INVALID_OPERATION},
      {"nothing known of the flags", 0, STATUS_FLOAT_INVALID_OPERATION},
  };
  for (const auto& c : cases) EXPECT_EQ(SSE_TRAP_CODE(c.sse_status), c.code) << c.what;
}

TEST_F(FaultFilter, PrefetchThatFaultsRunsAgain) {
  const uint8_t prefetch[16] = {0x0F, 0x18, 0x00, 0x90, 0x90, 0x90, 0x90, 0x90,
                                0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90};
  MadeUpException e(STATUS_ACCESS_VIOLATION, prefetch);
  EXPECT_EQ(e.filter(), EXCEPTION_CONTINUE_EXECUTION);
  EXPECT_EQ(e.record.ExceptionCode, 0u);
  EXPECT_EQ(CONTEXT_IP(e.context), reinterpret_cast<uintptr_t>(prefetch));  // the same instruction
  EXPECT_EQ(EXCEPTLEVEL, 0);
}
#else
TEST_F(FaultFilter, AFaultingPrefetchIsAnAccessViolationOnThisProcessor) {
  const uint32_t prefetch[4] = {0xF9800000, 0xD503201F, 0xD503201F, 0xD503201F};  // prfm pldl1keep, [x0]; nop
  MadeUpException e(STATUS_ACCESS_VIOLATION, prefetch);
  EXPECT_EQ(e.filter(), EXCEPTION_CONTINUE_EXECUTION);
  EXPECT_EQ(CONTEXT_IP(e.context), reinterpret_cast<uintptr_t>(&JUMPTOHANDLEERRORFRAME));
  ASSERT_EQ(EXCEPTLEVEL, 1);
  EXPECT_EQ(EXCEPTERROR[0], run_error::access_violation);
}
#endif

TEST_F(FaultFilter, SeventeenthPendingFaultIsLeftToTheSystem) {
  for (int i = 0; i < 16; ++i) {
    // The address alternates between store and store + 1, so slot 15, filled when i is 15, holds
    // store + 1. The seventeenth fault uses store, which would show if it overwrote that slot.
    MadeUpException e(STATUS_INTEGER_DIVIDE_BY_ZERO, store + i % 2);
    ASSERT_EQ(e.filter(), EXCEPTION_CONTINUE_EXECUTION) << i;
  }
  EXPECT_EQ(EXCEPTLEVEL, 16);
  MadeUpException seventeenth(STATUS_INTEGER_DIVIDE_BY_ZERO, store);
  EXPECT_EQ(seventeenth.filter(), EXCEPTION_CONTINUE_SEARCH);
  // A refused fault must reach the system untouched, so the code and the instruction pointer keep
  // their values.
  EXPECT_EQ(seventeenth.record.ExceptionCode, STATUS_INTEGER_DIVIDE_BY_ZERO);
  EXPECT_EQ(CONTEXT_IP(seventeenth.context), reinterpret_cast<uintptr_t>(store));
  EXPECT_EQ(EXCEPTLEVEL, 16);
  EXPECT_EQ(EXCEPTEIP[15], static_cast<const void*>(store + 1));
}

TEST_F(FaultFilter, FaultOnAnotherStackSegmentIsNotTheProgramsOwn) {
  if (CURRENT_STACK_SEGMENT() == 0 && CONTEXT_STACK_SEGMENT(CONTEXT{}) == 0)
    GTEST_SKIP() << "this processor has no segment registers: the filter has no stack segment to compare";
  MadeUpException e(STATUS_INTEGER_DIVIDE_BY_ZERO, store);
  // Flipping one bit gives a segment sure to differ from the entry one, whatever its value: 0x2B
  // would become 0x23. It replaces the matching segment set by the constructor.
  SET_CONTEXT_STACK_SEGMENT(e.context, static_cast<uint16_t>(ENTRYSTACKSEGMENT ^ 0x8));
  EXPECT_EQ(e.filter(), EXCEPTION_CONTINUE_SEARCH);
  EXPECT_EQ(e.record.ExceptionCode, STATUS_INTEGER_DIVIDE_BY_ZERO);
  EXPECT_EQ(EXCEPTLEVEL, 0);
}

}  // namespace
}  // namespace paramlab
