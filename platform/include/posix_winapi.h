// Declarations of the Windows functions that platform/posix/ provides on Linux.
#pragma once

#include <cstdint>

#define WINAPI

typedef int BOOL;
typedef int INT;
typedef unsigned int UINT;
// Fixed-width types are used because long is 8 bytes on 64-bit Linux; DWORD and LONG have to stay
// 4 bytes, as conformance.cpp asserts.
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int16_t SHORT;
typedef WORD* LPWORD;
typedef int32_t LONG;
typedef int64_t LONGLONG;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef BOOL* LPBOOL;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* LPCCH;
// The 16-bit unit is char16_t because wchar_t is 4 bytes on Linux. It is also the runtime's own
// text type, so the casts in os_wide change nothing here.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* LPCWCH;
typedef WCHAR OLECHAR;
typedef OLECHAR* BSTR;
typedef DWORD LCID;
typedef DWORD LCTYPE;
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
// In C++ the empty list means no parameters, so a caller casts the pointer to the function's real
// type before calling with arguments.
typedef intptr_t(WINAPI* FARPROC)();
typedef struct HWND__* HWND;
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

// LowPart comes first to match little-endian order, so QuadPart 0x100000002 reads as HighPart 1
// and LowPart 2. Only HighPart is signed, as it carries the sign. The halves are reached through
// u.
typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

// Left incomplete: a pointer to it can be passed, but this declaration alone does not let code
// create one or read its fields.
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
// Differs from STARTUPINFOA only in what three pointers point to, so both have the same size and
// layout; conformance.cpp asserts the equal size.
typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  BYTE* lpReserved2;
  HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

// Five DWORDs and 128 bytes of text make the 148 bytes that conformance.cpp asserts.
typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, *LPOSVERSIONINFOA;

typedef struct _COORD {
  SHORT X, Y;
} COORD;
typedef struct _SMALL_RECT {
  SHORT Left, Top, Right, Bottom;
} SMALL_RECT, *PSMALL_RECT;
// The union takes 2 bytes and the attributes 2, giving a 4-byte cell; AsciiChar overlays the first
// byte of UnicodeChar.
typedef struct _CHAR_INFO {
  union {
    WCHAR UnicodeChar;
    CHAR AsciiChar;
  } Char;
  WORD Attributes;
} CHAR_INFO, *PCHAR_INFO;

typedef uintptr_t SIZE_T;
typedef uintptr_t ULONG_PTR;
// Has to stand above the include of posix_context.h, whose 64-bit records use it along with DWORD.
typedef uint64_t DWORD64;

// Exceptions: the record of what happened, and the faulting thread's registers in the shape of the
// processor the layer runs on (posix_context.h, from platform/include/arch/<processor>/). The
// runtime reads and writes the fields a fault needs.
#define EXCEPTION_MAXIMUM_PARAMETERS 15
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  LPVOID ExceptionAddress;
  DWORD NumberParameters;
  // Only the first NumberParameters entries carry meaning; each is pointer-sized so that it can
  // hold an address.
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

#include "posix_context.h"

typedef CONTEXT* LPCONTEXT;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;
// The result is one of the EXCEPTION_ verdicts defined below, which is why it is signed:
// continuing execution is -1.
typedef LONG(WINAPI* PTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

#define TRUE 1
#define FALSE 0
// Widening -1 through intptr_t sets every bit of the pointer. os_handle sign-extends for the same
// reason, so the runtime's 32-bit 0xFFFFFFFF compares equal to this on 64-bit systems.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
// The cast wraps the negative number into an unsigned one: -10 becomes 0xFFFFFFF6.
#define STD_INPUT_HANDLE (static_cast<DWORD>(-10))
#define STD_OUTPUT_HANDLE (static_cast<DWORD>(-11))
#define STD_ERROR_HANDLE (static_cast<DWORD>(-12))

#define FILE_TYPE_UNKNOWN 0
#define FILE_TYPE_DISK 1
#define FILE_TYPE_CHAR 2
#define FILE_TYPE_PIPE 3

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// This is also a possible low half of a large file position, so under the Windows contract a
// caller that gets it must consult the last error to tell failure from success.
#define INVALID_SET_FILE_POINTER (static_cast<DWORD>(-1))

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1
#define FILE_SHARE_WRITE 2
// The dispositions from here to TRUNCATE_EXISTING are plain numbers, one to a call, unlike the
// share bits above, which combine: 1 | 2 would name OPEN_EXISTING.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_ARCHIVE 0x20
#define FILE_ATTRIBUTE_NORMAL 0x80
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
// Every attribute bit is set in this value, so compare with it before testing a bit; otherwise a
// failed query looks like a directory, as 0xFFFFFFFF & 0x10 is not 0.
#define INVALID_FILE_ATTRIBUTES (static_cast<DWORD>(-1))
#define MAX_PATH 260

// A selector, not a code page number; the layer's 8-bit functions take the ANSI code page to be
// UTF-8.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF8 65001
#define MB_PRECOMPOSED 1
#define MB_COMPOSITE 2
#define MB_ERR_INVALID_CHARS 8
#define WC_ERR_INVALID_CHARS 0x80
#define WC_NO_BEST_FIT_CHARS 0x400

// Input and output modes reuse the same bits, so a mode means something only together with its
// handle's direction. GetConsoleMode gives 7 for an input terminal with ISIG, ICANON and ECHO set,
// and also 7 for an output one with OPOST set.
#define ENABLE_PROCESSED_INPUT 0x1
#define ENABLE_LINE_INPUT 0x2
#define ENABLE_ECHO_INPUT 0x4
#define ENABLE_PROCESSED_OUTPUT 0x1
#define ENABLE_WRAP_AT_EOL_OUTPUT 0x2
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x4

#define CT_CTYPE1 1
// The bits combine in one type word: "A" is upper, hex digit, alpha and defined, so 0x1 + 0x80 +
// 0x100 + 0x200 = 0x381.
#define C1_UPPER 0x1
#define C1_LOWER 0x2
#define C1_DIGIT 0x4
#define C1_SPACE 0x8
#define C1_PUNCT 0x10
#define C1_CNTRL 0x20
#define C1_BLANK 0x40
#define C1_XDIGIT 0x80
#define C1_ALPHA 0x100
#define C1_DEFINED 0x200

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define LOCALE_SDECIMAL 14
#define LOCALE_STHOUSAND 15
// This flag and the next are combined with a locale item in one LCTYPE: LOCALE_SDECIMAL with
// LOCALE_NOUSEROVERRIDE is 0x8000000E.
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_NOUSEROVERRIDE 0x80000000

#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)
#define STATUS_ACCESS_VIOLATION (static_cast<DWORD>(0xC0000005))
#define STATUS_ILLEGAL_INSTRUCTION (static_cast<DWORD>(0xC000001D))
#define STATUS_ARRAY_BOUNDS_EXCEEDED (static_cast<DWORD>(0xC000008C))
#define STATUS_FLOAT_DENORMAL_OPERAND (static_cast<DWORD>(0xC000008D))
#define STATUS_FLOAT_DIVIDE_BY_ZERO (static_cast<DWORD>(0xC000008E))
#define STATUS_FLOAT_INEXACT_RESULT (static_cast<DWORD>(0xC000008F))
#define STATUS_FLOAT_INVALID_OPERATION (static_cast<DWORD>(0xC0000090))
#define STATUS_FLOAT_OVERFLOW (static_cast<DWORD>(0xC0000091))
#define STATUS_FLOAT_STACK_CHECK (static_cast<DWORD>(0xC0000092))
#define STATUS_FLOAT_UNDERFLOW (static_cast<DWORD>(0xC0000093))
#define STATUS_INTEGER_DIVIDE_BY_ZERO (static_cast<DWORD>(0xC0000094))
#define STATUS_INTEGER_OVERFLOW (static_cast<DWORD>(0xC0000095))
#define STATUS_PRIVILEGED_INSTRUCTION (static_cast<DWORD>(0xC0000096))
#define STATUS_STACK_OVERFLOW (static_cast<DWORD>(0xC00000FD))
#define STATUS_CONTROL_C_EXIT (static_cast<DWORD>(0xC000013A))
#define STATUS_FLOAT_MULTIPLE_FAULTS (static_cast<DWORD>(0xC00002B4))
#define STATUS_FLOAT_MULTIPLE_TRAPS (static_cast<DWORD>(0xC00002B5))

#define MB_OK 0
#define IDOK 1

// Zero doubles as "no error": callers of injected_error fail only when it returns something else.
#define ERROR_SUCCESS 0
#define ERROR_INVALID_FUNCTION 1
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_NO_MORE_FILES 18
#define ERROR_WRITE_PROTECT 19
#define ERROR_SEEK 25
#define ERROR_GEN_FAILURE 31
#define ERROR_SHARING_VIOLATION 32
#define ERROR_BAD_DEV_TYPE 66
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_BROKEN_PIPE 109
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_INVALID_NAME 123
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_NEGATIVE_SEEK 131
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_DATA 232
#define ERROR_DIRECTORY 267
#define ERROR_PARTIAL_COPY 299
#define ERROR_INVALID_ADDRESS 487
// GetStringTypeExW and GetStringTypeExA give this for CT_CTYPE2 and CT_CTYPE3, and
// ERROR_INVALID_PARAMETER for a type that does not exist.
#define ERROR_INVALID_FLAGS 1004
#define ERROR_NO_UNICODE_TRANSLATION 1113
#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_TIMEOUT 1460

#define BSM_APPLICATIONS 0x00000008
#define BSF_QUERY 0x00000001
#define BROADCAST_QUERY_DENY 0x424D5144

// Every member is made of 16-bit fields, so there is no padding: 4 + 4 + 2 + 8 + 4 = 22 bytes.
typedef struct _CONSOLE_SCREEN_BUFFER_INFO {
  COORD dwSize;
  COORD dwCursorPosition;
  WORD wAttributes;
  SMALL_RECT srWindow;
  COORD dwMaximumWindowSize;
} CONSOLE_SCREEN_BUFFER_INFO, *PCONSOLE_SCREEN_BUFFER_INFO;

// A thread of a snapshot (CreateToolhelp32Snapshot with TH32CS_SNAPTHREAD).
typedef struct tagTHREADENTRY32 {
  // By the Windows contract the caller sets this to the record's size, 28, before asking for the
  // first thread.
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ThreadID;
  DWORD th32OwnerProcessID;
  LONG tpBasePri;
  LONG tpDeltaPri;
  DWORD dwFlags;
} THREADENTRY32, *LPTHREADENTRY32;
#define TH32CS_SNAPTHREAD 0x00000004
#define THREAD_SUSPEND_RESUME 0x0002
#define THREAD_GET_CONTEXT 0x0008
#define INFINITE 0xFFFFFFFFu
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_RELEASE 0x00008000
#define PAGE_READWRITE 0x04

// The functions, from the one list of them.
#define OSAPI_FUNCTION(module, injection, result, name, parameters) result WINAPI name parameters;
// A function listed this way must never return: the compiler may drop whatever follows a call to
// it, and returning would be undefined behaviour.
#define OSAPI_NORETURN_FUNCTION(module, injection, result, name, parameters) [[noreturn]] result WINAPI name parameters;
#include "osapi_functions.inc"

// The name the runtime calls it by stands for the 8-bit form, as without UNICODE on Windows.
#define BroadcastSystemMessage BroadcastSystemMessageA
