// The one exit path of every run: exit procedures, finalisers, the report, the flushes, the end.
#include "system_exit.h"
#include "cleanup.h"
#include "console_handoff.h"
#include "error_numbers.h"
#include "errors.h"
#include "failure.h"
#include "fault.h"
#include "osapi.h"
#include "report.h"
#include "system_init.h"
#include "text/text.h"
#include "unicode/selection.h"

namespace paramlab {

void FINALIZEUNITS() {
  while (INITFINAL.INITCOUNT > 0) {
    TPROCEDURE final = INITFINAL.PROCS[INITFINAL.INITCOUNT - 1].FINAL;
    INITFINAL.INITCOUNT -= 1;
    if (final) final();
  }
}

void INTERNALEXIT() {
  // The frames of whatever called the exit never resume: an error from here on starts afresh.
  CLEANUPFRAMES() = 0;
  while (EXITPROC) {
    INOUTRES() = 0;
    TPROCEDURE proc = EXITPROC;
    EXITPROC = nullptr;
    proc();
  }
  FINALIZEUNITS();
  WRITE_ERROR_REPORT();
  const bool flushes_clean = INOUTRES() == 0;
  FLUSH_STANDARD_FILES();
  // Output that could not be written is a failure, not a success.
  if (flushes_clean && INOUTRES() != 0 && !ERRORADDR) EXITCODE = io_result::disk_write_error;
  KORAOUTPUT();
  // The process ends in a moment: after a fault, releasing memory into a heap that may be broken,
  // or whose lock the faulting thread holds, could only fault again or wait for ever.
  if (!FAULT_TAKEN) RELEASE_ARGUMENTS();
}

void SYSTEM_EXIT() {
  if (!ISCONSOLE) {
    // What is left in the error box is shown, whatever result an earlier operation left.
    INOUTRES() = 0;
    CLOSE(STDERR());
    CLOSE(STDOUT());
    CLOSE(ERROUTPUT());
    CLOSE(INPUT());
    CLOSE(OUTPUT());
  }
  // After the closes, whose last writes may still go through the Unicode layer library's functions.
  if (UNICOWSLIB) FreeLibrary(UNICOWSLIB);
  REMOVE_EXCEPTION_HANDLERS();
  ExitProcess(EXITCODE);
}

void DO_EXIT() {
  INTERNALEXIT();
  SYSTEM_EXIT();
}

void HALT(uint8_t code) {
  EXITCODE = code;
  DO_EXIT();
}

}  // namespace paramlab
