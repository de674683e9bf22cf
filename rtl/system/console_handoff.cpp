// The exit-time hand-off of the console screen to a listening development environment.
#include "console_handoff.h"

#include "failure_system.h"
#include "fault.h"
#include "osapi.h"
#include "unicode/selection.h"

namespace paramlab {

TSTARTCOMMUNICATIONREC STARTCOMMUNICATIONREC = {};
TCONSOLEINFOREC CONSOLEINFOREC = {};
WideString TEKSTAS;
const char CONOUT[] = "CONOUT$";

void SYSTEM_finalize() { TEKSTAS.set_length(0); }

// Counted in 64 bits, so that a range that wraps past the top of a 32-bit address space fails too.
bool handoff_address(const void* p, size_t size, uint32_t& number) {
  const uint64_t value = reinterpret_cast<uintptr_t>(p);
  number = static_cast<uint32_t>(value);
  return value + size <= uint64_t{1} << 32;
}

bool GETCONSOLETEXT() {
  // Without the wide function (a non-Unicode system without the Unicode layer) no cell can be read.
  if (!READCONSOLEOUTPUTW) return false;
  HANDLE OUTHANDLE = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  if (!GetConsoleScreenBufferInfo(OUTHANDLE, &info)) {
    OUTHANDLE = CreateFileA(CONOUT, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (OUTHANDLE == INVALID_HANDLE_VALUE) return false;
    info = {};
    if (!GetConsoleScreenBufferInfo(OUTHANDLE, &info)) {
      CloseHandle(OUTHANDLE);
      return false;
    }
  }
  CONSOLEINFOREC.CURSORSAVEX = static_cast<uint16_t>(info.dwCursorPosition.X);
  CONSOLEINFOREC.CURSORSAVEY = static_cast<uint16_t>(info.dwCursorPosition.Y);
  CONSOLEINFOREC.ATTRIBUTES = info.wAttributes;
  const uint32_t width = static_cast<uint16_t>(info.dwSize.X);
  const uint32_t height = static_cast<uint16_t>(info.dwSize.Y);
  CONSOLEINFOREC.SCREENWIDTH = width;
  CONSOLEINFOREC.SCREENHEIGHT = height;
  // Two units a cell; at most 32767 x 32767 cells, which an int32_t count holds. A screen the
  // memory cannot hold is not handed over, nor one whose cells lie above 4 GiB (a heap that the
  // system placed there): the record's 32-bit address of them, cut, would give the listener other
  // memory as the screen. A listener that took the console then gets none, as from a program
  // without a console; the exit goes on without a run-time error.
  const uint32_t units = width * height * 2;
  uint32_t cells_address = 0;
  if (!TEKSTAS.try_set_length(static_cast<int32_t>(units)) ||
      !handoff_address(TEKSTAS.data(), size_t{units} * sizeof(char16_t), cells_address)) {
    CloseHandle(OUTHANDLE);
    return false;
  }
  CONSOLEINFOREC.TEKSTAS = cells_address;
  CONSOLEINFOREC.LENGTH = TEKSTAS.length();
  auto* POSITION = reinterpret_cast<PCHAR_INFO>(TEKSTAS.data());
  for (uint32_t I = 0; POSITION && I < height; ++I) {
    SMALL_RECT region = {0, static_cast<SHORT>(I), static_cast<SHORT>(width - 1), static_cast<SHORT>(I)};
    READCONSOLEOUTPUTW(OUTHANDLE, POSITION, COORD{static_cast<SHORT>(width), 1}, COORD{0, 0}, &region);
    POSITION += width;
  }
  CloseHandle(OUTHANDLE);
  return true;
}

namespace {

// The records' addresses as the listener is given them. Where one lies above 4 GiB (an image that
// the system placed there), its cut number would name other memory of the program, into which a
// listener would write its window's handle or from which it would read the screen: then nobody is
// asked at all, and the exit goes on as when nobody listens.
struct RecordAddresses {
  uint32_t start = 0, info = 0;
};
bool record_addresses(RecordAddresses& at) {
  return handoff_address(&STARTCOMMUNICATIONREC, sizeof STARTCOMMUNICATIONREC, at.start) &&
         handoff_address(&CONSOLEINFOREC, sizeof CONSOLEINFOREC, at.info);
}

// The queries of the hand-off, made for the failing or exiting thread: true when a listener took
// the console (denied the end), which then gets the screen.
bool ask_listeners(DWORD thread, const RecordAddresses& at) {
  DWORD RECIPIENTS = BSM_APPLICATIONS;
  const DWORD PROCESSID = GetCurrentProcessId();
  const auto start = static_cast<LPARAM>(at.start);
  // A result of 0 is a denial; any other, -1 for a failed broadcast too, a query nobody took.
  if (BroadcastSystemMessage(BSF_QUERY, &RECIPIENTS, MSG_START_COMMUNICATION, PROCESSID, start) != 0) {
    if (BroadcastSystemMessage(BSF_QUERY, &RECIPIENTS, MSG_THREAD_QUERY, thread, PROCESSID) != 0) return false;
    if (BroadcastSystemMessage(BSF_QUERY, &RECIPIENTS, MSG_START_COMMUNICATION, thread, start) != 0) return false;
  }
  return true;
}

DWORD failing_thread = 0;
RecordAddresses record_at;
void ask_after_fault(void* thread) { ask_listeners(*static_cast<DWORD*>(thread), record_at); }

}  // namespace

void KORAOUTPUT() {
  if (!record_addresses(record_at)) return;
  // The screen's cells need the heap; after a fault the environment gets its queries and no screen,
  // as from a program without a console, rather than an exit that may wait on the allocator's lock
  // (where the system's messages take it too, the exit waits for them a bounded time).
  if (FAULT_TAKEN) {
    failing_thread = GetCurrentThreadId();
    HANDOFF_AFTER_FAULT(ask_after_fault, &failing_thread);
    return;
  }
  if (!ask_listeners(GetCurrentThreadId(), record_at) || !GETCONSOLETEXT()) return;
  HWND listener = reinterpret_cast<HWND>(static_cast<uintptr_t>(STARTCOMMUNICATIONREC.KORAHANDLE));
  SendMessageA(listener, MSG_CONSOLE_INFO, 0, static_cast<LPARAM>(record_at.info));
}

}  // namespace paramlab
