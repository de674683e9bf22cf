// The runtime's numbers: the result codes of input and output and the run-time error numbers, one a line.
#pragma once

#include <cstdint>

namespace paramlab {

// Result codes of text operations, the values INOUTRES holds; io_check raises the one it finds as the
// run-time error of that number. The system's error numbers pass through as they are, except those
// ERRNO2INOUTRES maps to the numbers below.
namespace io_result {
constexpr uint16_t file_not_found = 2;        // a file opened by name is not there
constexpr uint16_t access_denied = 5;         // also a sharing violation, a directory not empty, a name that exists
constexpr uint16_t invalid_access_code = 12;  // an open asked for an access that has no number
constexpr uint16_t read_short = 100;          // a block read gave fewer records than asked
constexpr uint16_t disk_write_error = 101;    // the device took fewer characters than the buffer held
constexpr uint16_t file_not_assigned = 102;   // an open of a record that was never assigned
constexpr uint16_t file_not_open = 103;       // the file is closed, or in no mode the operation knows
constexpr uint16_t file_not_open_for_input = 104;   // a read from a file open for output or appending
constexpr uint16_t file_not_open_for_output = 105;  // a write to a file open for input
constexpr uint16_t invalid_numeric_format = 106;    // the text read is not a valid number, or out of range
// The system's device errors ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31), each plus 131.
constexpr uint16_t disk_write_protected = 150;
constexpr uint16_t unknown_unit = 151;
constexpr uint16_t drive_not_ready = 152;
constexpr uint16_t unknown_command = 153;
constexpr uint16_t crc_error = 154;
constexpr uint16_t bad_request_length = 155;
constexpr uint16_t disk_seek_error = 156;
constexpr uint16_t unknown_media_type = 157;
constexpr uint16_t sector_not_found = 158;
constexpr uint16_t printer_out_of_paper = 159;
constexpr uint16_t device_write_fault = 160;
constexpr uint16_t device_read_fault = 161;
constexpr uint16_t hardware_failure = 162;
}  // namespace io_result

// Run-time error numbers other than those of input and output.
namespace run_error {
constexpr uint16_t invalid_file_mode = 102;  // OPENSTDIO given a mode other than input or output
constexpr uint16_t division_by_zero = 200;   // integer or floating-point division by zero
constexpr uint16_t range_check = 201;        // range_error; an array bound exceeded
constexpr uint16_t stack_overflow = 202;     // stack_check; the stack ran out
constexpr uint16_t heap_overflow = 203;      // the heap or the system's string storage cannot hold more
constexpr uint16_t invalid_pointer = 204;    // the heap handed an invalid pointer or block size; a wide-string error
constexpr uint16_t float_overflow = 205;     // floating-point overflow
constexpr uint16_t float_underflow = 206;    // floating-point underflow or denormal operand
constexpr uint16_t invalid_float_operation = 207;  // floating-point invalid operation, inexact result or stack check
constexpr uint16_t arithmetic_overflow = 215;      // overflow_error; integer overflow
constexpr uint16_t access_violation = 216;         // access violation that is not a prefetch; illegal instruction
constexpr uint16_t unhandled_exception = 217;  // an exception of error severity, or one that carries no run-time error
constexpr uint16_t privileged_instruction = 218;  // privileged instruction
constexpr uint16_t no_thread_support = 244;       // the heap locked while only the single-thread lock is installed
constexpr uint16_t no_wide_functions =
    255;  // the wide system functions cannot be bound; an exception below error severity
}  // namespace run_error

}  // namespace paramlab
