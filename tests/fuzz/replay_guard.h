// The replay driver's guard: keeps the input that ends a run by a fault, a failed check or a hang.
#pragma once

#include <cstddef>
#include <cstdint>

namespace paramlab::replay {

// Set once, before the first input: the file names of kept inputs start with artifact_prefix
// (crash-HASH, timeout-HASH); program names the driver in the replay line printed; an input that
// runs longer than timeout_seconds is a hang (0: no limit).
void start_guard(const char* artifact_prefix, const char* program, unsigned timeout_seconds);

// The input about to run, which the guard keeps if the run ends during it; described names it in
// the lines printed. Both must stay valid until the next call.
void guard_input(const uint8_t* data, size_t size, const char* described);

// The input has run: its clock stops.
void input_done();

}  // namespace paramlab::replay
