// The wide system functions the runtime reaches the system through, bound once at start-up.
#pragma once

#include "osapi.h"

namespace paramlab {

// The function variables: each has the type of the system function it is named after.
using TREADCONSOLEOUTPUTW = BOOL(WINAPI*)(HANDLE, PCHAR_INFO, COORD, COORD, PSMALL_RECT);

extern decltype(&GetStringTypeExW) GETSTRINGTYPEEXW;
extern decltype(&CharLowerBuffW) CHARLOWERBUFFW;
extern decltype(&CharUpperBuffW) CHARUPPERBUFFW;
extern decltype(&CharLowerW) CHARLOWERW;
extern decltype(&CharUpperW) CHARUPPERW;
extern decltype(&MultiByteToWideChar) MULTIBYTETOWIDECHAR;
extern decltype(&WideCharToMultiByte) WIDECHARTOMULTIBYTE;
extern decltype(&GetStartupInfoW) GETSTARTUPINFOW;
extern decltype(&GetCommandLineW) GETCOMMANDLINEW;
extern decltype(&GetModuleFileNameW) GETMODULEFILENAMEW;
extern decltype(&GetModuleHandleW) GETMODULEHANDLEW;
extern decltype(&DeleteFileW) DELETEFILEW;
extern decltype(&MoveFileW) MOVEFILEW;
extern decltype(&CreateDirectoryW) CREATEDIRECTORYW;
extern decltype(&RemoveDirectoryW) REMOVEDIRECTORYW;
extern decltype(&SetCurrentDirectoryW) SETCURRENTDIRECTORYW;
extern decltype(&GetCurrentDirectoryW) GETCURRENTDIRECTORYW;
extern decltype(&GetFileAttributesW) GETFILEATTRIBUTESW;
extern decltype(&SetFileAttributesW) SETFILEATTRIBUTESW;
extern decltype(&CreateFileW) CREATEFILEW;
extern decltype(&WriteConsoleW) WRITECONSOLEW;
extern decltype(&ReadConsoleW) READCONSOLEW;
extern TREADCONSOLEOUTPUTW READCONSOLEOUTPUTW;

// The Unicode layer library when LOADUNICODEAPI loaded it, else 0; the exit path frees it.
extern HMODULE UNICOWSLIB;

// A zero character whose address is the text of an empty string, 8-bit or wide.
extern const char16_t EMPTYCHAR;

// Wide strings live in the system's string storage (SysAllocStringLen, SysFreeString).
constexpr bool WINWIDESTRINGALLOC = true;

// Every variable but READCONSOLEOUTPUTW to empty.
void INITAPI();
// True on the NT family, which has the wide functions itself.
bool WIN32PLATFORMISUNICODE();
// Binds every variable from the system, the Unicode layer library or the fallbacks; ends the
// program with run_error::no_wide_functions when a required one stays empty.
void LOADUNICODEAPI();
// Returns when every required variable is bound; else run_error::no_wide_functions.
void CHECKAPI();

// The fallbacks over the 8-bit functions, for a system without the wide ones and without the
// Unicode layer library. Each has the parameters of the function it stands in for.
BOOL WINAPI FAKE_GETSTRINGTYPEEXW(LCID LOCALE, DWORD DWINFOTYPE, LPCWSTR LPSRCSTR, int CCHSRC, LPWORD LPCHARTYPE);
DWORD WINAPI FAKE_CHARLOWERBUFFW(LPWSTR LPSZ, DWORD CCHLENGTH);
DWORD WINAPI FAKE_CHARUPPERBUFFW(LPWSTR LPSZ, DWORD CCHLENGTH);
LPWSTR WINAPI FAKE_CHARLOWERW(LPWSTR LPSZ);
LPWSTR WINAPI FAKE_CHARUPPERW(LPWSTR LPSZ);
VOID WINAPI FAKE_GETSTARTUPINFOW(LPSTARTUPINFOW P);
LPWSTR WINAPI FAKE_GETCOMMANDLINEW();
DWORD WINAPI FAKE_GETMODULEFILENAMEW(HMODULE L1, LPWSTR P, DWORD L2);
HMODULE WINAPI FAKE_GETMODULEHANDLEW(LPCWSTR P);
DWORD WINAPI FAKE_GETFILEATTRIBUTESW(LPCWSTR P);
BOOL WINAPI FAKE_SETFILEATTRIBUTESW(LPCWSTR LPFILENAME, DWORD DWFILEATTRIBUTES);
BOOL WINAPI FAKE_DELETEFILEW(LPCWSTR P);
BOOL WINAPI FAKE_MOVEFILEW(LPCWSTR OLD, LPCWSTR NEW_);
BOOL WINAPI FAKE_CREATEDIRECTORYW(LPCWSTR NAME, LPSECURITY_ATTRIBUTES SEC);
BOOL WINAPI FAKE_REMOVEDIRECTORYW(LPCWSTR NAME);
BOOL WINAPI FAKE_SETCURRENTDIRECTORYW(LPCWSTR NAME);
DWORD WINAPI FAKE_GETCURRENTDIRECTORYW(DWORD BUFSIZE, LPWSTR NAME);
HANDLE WINAPI FAKE_CREATEFILEW(LPCWSTR LPFILENAME, DWORD DWDESIREDACCESS, DWORD DWSHAREMODE,
                               LPSECURITY_ATTRIBUTES LPSECURITYATTRIBUTES, DWORD DWCREATIONDISPOSITION,
                               DWORD DWFLAGSANDATTRIBUTES, HANDLE HTEMPLATEFILE);
BOOL WINAPI FAKE_WRITECONSOLEW(HANDLE HCONSOLEOUTPUT, const VOID* LPBUFFER, DWORD NNUMBEROFCHARSTOWRITE,
                               LPDWORD LPNUMBEROFCHARSWRITTEN, LPVOID LPRESERVED);
BOOL WINAPI FAKE_READCONSOLEW(HANDLE HCONSOLEINPUT, LPVOID LPBUFFER, DWORD NNUMBEROFCHARSTOREAD,
                              LPDWORD LPNUMBEROFCHARSREAD, LPVOID LPRESERVED);

}  // namespace paramlab
