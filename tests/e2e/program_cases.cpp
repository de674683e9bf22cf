// The cases both platforms run: every console case of larger and stepwise, and the redirected roads.
#include "program_cases.h"

#include "error_numbers.h"

namespace paramlab::e2e {

// The raw string keeps each backslash for the regular expression, where a bare $ would mean the
// end of the text. Callers match a whole line, so this fits two blanks, a dollar sign and eight
// upper-case digits with nothing after them.
const char* const ADDRESS_LINE = R"(  \$[0-9A-F]{8})";

// For 201 this gives the pattern "Runtime error 201 at \$[0-9A-F]{8}": the number must agree
// exactly, the address may be any eight digits.
std::string report_head(int number) { return "Runtime error " + std::to_string(number) + R"( at \$[0-9A-F]{8})"; }

namespace {

// The report lines of larger: the address line in the program body, the frame line in the entry routine.
const char* const BODY_LINE = R"(  \$[0-9A-F]{8}  program_main,  line \d+ of programs/larger/larger\.cpp)";
// The directory and file parts stay open because each platform has its own entry routine; neither
// class takes a slash, so exactly one directory may stand there.
const char* const ENTRY_LINE = R"(  \$[0-9A-F]{8}  EXE_ENTRY,  line \d+ of rtl/arch/[a-z0-9_]+/entry_[a-z]+\.S)";

// An error report on the console: the error line, the address line, and the one frame line of
// the body's return into the entry routine.
std::vector<std::string> console_report(int number) { return {report_head(number), BODY_LINE, ENTRY_LINE}; }

// Redirected output is matched whole, so every CR LF counts here, with the empty line that closes
// the report. The console form leaves them out, as it is compared line by line.
std::string redirected_report(int number) {
  return report_head(number) + "\r\n" + BODY_LINE + "\r\n" + ENTRY_LINE + "\r\n\r\n";
}

const char* const STEPWISE_LINES = "3 4 5\r\n5 14 5\r\n7 26 5\r\n";

}  // namespace

// Trailing fields left out take the defaults of ConsoleCase: exit code 0 and a result shown. An
// error case sets all three, expecting the error number as exit code and no result line.
const std::vector<ConsoleCase>& console_cases() {
  // The results fit one blank and a field of four columns: 12 gets two more blanks, while 32767
  // overflows the field. $FFFFFFFF is read as the 32-bit pattern of -1, so 0 is larger, but $FFFF
  // is 65535 and fails the range check. In "4?Didesnis" the question mark makes the echoed 4
  // optional.
  static const std::vector<ConsoleCase> cases = {
      {"Larger12And7", "larger", "12 7{ENTER}", {"Didesnis:   12"}, true},
      {"LargerBlanksAndTab", "larger", "  -5\t3{ENTER}", {"Didesnis:    3"}, true},
      {"LargerTwoLines", "larger", "7{ENTER}9{ENTER}", {"Didesnis:    9"}, true},
      {"LargerHexadecimal", "larger", "$1F 2{ENTER}", {"Didesnis:   31"}, true},
      {"LargerEqualTakesY", "larger", "5 5{ENTER}", {"Didesnis:    5"}, true},
      {"LargerRestOfLineSkipped", "larger", "1 2 3{ENTER}", {"Didesnis:    2"}, true},
      {"LargerExtremes", "larger", "-32768 32767{ENTER}", {"Didesnis: 32767"}, true},
      {"LargerAllOnesIsMinusOne", "larger", "$FFFFFFFF 0{ENTER}", {"Didesnis:    0"}, true},
      {"LargerNotANumber", "larger", "abc{ENTER}", console_report(io_result::invalid_numeric_format), false,
       io_result::invalid_numeric_format, false},
      {"LargerSecondNotANumber", "larger", "1 abc{ENTER}", console_report(io_result::invalid_numeric_format), false,
       io_result::invalid_numeric_format, false},
      {"LargerOutOfRange", "larger", "32768 1{ENTER}", console_report(run_error::range_check), false,
       run_error::range_check, false},
      {"LargerHexOutOfRange", "larger", "$FFFF 1{ENTER}", console_report(run_error::range_check), false,
       run_error::range_check, false},
      {"LargerBeyond32Bits", "larger", "2147483648 1{ENTER}", console_report(io_result::invalid_numeric_format), false,
       io_result::invalid_numeric_format, false},
      {"LargerEndOfInputAtOnce", "larger", "{EOF}", {"Didesnis:    0"}, false, 0},
      // The echoed 4 stays on the line where the end of input was typed.
      {"LargerNumberThenEndOfInput", "larger", "4{EOF}", {"4?Didesnis:    4"}, false, 0},
      {"StepwiseThreeLines", "stepwise", "", {"3 4 5", "5 14 5", "7 26 5"}, true},
      {"StepwiseEndOfInputEndsTheWait", "stepwise", "{EOF}", {"3 4 5", "5 14 5", "7 26 5"}, false, 0},
      {"StepwiseTextBeforeEnter", "stepwise", "some text{ENTER}", {"3 4 5", "5 14 5", "7 26 5"}, false, 0},
  };
  return cases;
}

const std::vector<RedirectedCase>& redirected_cases() {
  using In = RedirectedCase::In;
  using Out = RedirectedCase::Out;
  // No case waits for Enter here: the input simply ends. Missing numbers count as 0, so the empty
  // file gives 0, and the blank line between -5 and 3 is skipped.
  static const std::vector<RedirectedCase> cases = {
      {"LargerFromPipe", "larger", In::pipe, "12 7\n", Out::pipe, "Didesnis:   12\r\n", 0},
      {"LargerFromFileToFile", "larger", In::file, "12 7\r\n", Out::file, "Didesnis:   12\r\n", 0},
      {"LargerFromEmptyFile", "larger", In::file, "", Out::pipe, "Didesnis:    0\r\n", 0},
      {"LargerNumbersOnTwoLines", "larger", In::pipe, "-5\n\n3\n", Out::pipe, "Didesnis:    3\r\n", 0},
      {"LargerReportToFile", "larger", In::pipe, "abc\n", Out::file,
       redirected_report(io_result::invalid_numeric_format), io_result::invalid_numeric_format},
      {"LargerReportToPipe", "larger", In::pipe, "32768 1\n", Out::pipe, redirected_report(run_error::range_check),
       run_error::range_check},
      {"StepwiseFromNullToFile", "stepwise", In::dev_null, "", Out::file, STEPWISE_LINES, 0},
      {"StepwiseFromFileToPipe", "stepwise", In::file, "\r\n", Out::pipe, STEPWISE_LINES, 0},
  };
  return cases;
}

}  // namespace paramlab::e2e
