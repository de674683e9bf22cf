// One failure ends the process, from whichever thread: the thread that takes it, the other threads
// stopped before its report, and the standard files of the main thread that the report shares.
#pragma once

#include "paramlab.h"

namespace paramlab {

// The main thread's block, noted at entry: its standard files are the program's.
extern ThreadVars* MAINTHREADVARS;

// Called as a fault or a run-time error begins. The first caller of the process takes the failure:
// every other thread is stopped, and the call returns (again for the same thread's later failures,
// a fault in its report among them). Any other thread waits here until the process ends.
void CLAIM_FAILURE();

// The record the report goes to: the calling thread's standard output where it is open (the main
// thread's is), else the main thread's.
TEXTREC& REPORT_OUTPUT();

// Flushes every standard output record of the main thread and of the calling thread that shares
// report's handle, the main thread's first, report itself last. A record another thread was
// stopped in the middle of goes out up to its position.
void FLUSH_SHARING(TEXTREC& report);

// Flushes the four standard output and error records of the calling thread and of the main
// thread, the main thread's first (INOUTRES holds the first failure).
void FLUSH_STANDARD_FILES();

}  // namespace paramlab
