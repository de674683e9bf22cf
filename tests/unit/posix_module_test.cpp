// The Linux layer's modules: the system libraries by name, and its functions by their Windows names.
#include <gtest/gtest.h>

#include <string>

#include "osapi.h"

namespace {

// Lets the tables hold functions of different signatures in one type. The step through void (*)()
// matters to GCC, whose function-cast warning accepts that type as matching any other.
template <class Function>
FARPROC address(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

TEST(PosixModule, KnowsTheSystemLibrariesByName) {
  struct Case {
    const char* name;
    // The expected handle is named by a second lookup, so no row depends on a handle's numeric
    // value.
    const char* same_as;  // null: not a library of the layer
  };
  const Case cases[] = {
      {"kernel32.dll", "kernel32"},
      {"KERNEL32.DLL", "kernel32"},
      {"Kernel32", "kernel32"},
      {"user32.dll", "user32"},
      {"oleaut32.dll", "oleaut32"},
      {"OLEAUT32", "oleaut32"},
      {"kernel32.dl", nullptr},
      {"kernel", nullptr},
      {"nosuch.dll", nullptr},
      {".dll", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared in each round so that ERROR_MOD_NOT_FOUND left by an earlier row cannot pass for
    // this row's error.
    SetLastError(0);
    HMODULE module = GetModuleHandleA(c.name);
    // Loading and looking up must agree on every row, the failing ones included: both give the
    // same handle or both give null.
    EXPECT_EQ(LoadLibraryA(c.name), module);
    if (c.same_as) {
      EXPECT_NE(module, nullptr);
      EXPECT_EQ(module, GetModuleHandleA(c.same_as));
      // Freeing does not retire the handle: the following rows and the checks after the loop look
      // up the same libraries again.
      EXPECT_TRUE(FreeLibrary(module));
    } else {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    }
  }
  // A null name stands for the program itself, whose handle has to differ from those of the
  // layer's libraries.
  HMODULE executable = GetModuleHandleA(nullptr);
  EXPECT_NE(executable, nullptr);
  for (const char* library : {"kernel32", "user32", "oleaut32"}) EXPECT_NE(GetModuleHandleA(library), executable);
  EXPECT_NE(GetModuleHandleA("kernel32"), GetModuleHandleA("user32"));
}

// Unlike library names, function names match by exact case and in full: "writeconsolew" and
// "WriteConsole" are both missing. A function is also missing from a library that is not its own,
// as SysAllocStringLen is from kernel32.
TEST(PosixModule, FindsFunctionsOnlyInTheirOwnLibrary) {
  struct Case {
    const char* library;
    const char* name;
    FARPROC expected;  // null: not found
  };
  const Case cases[] = {
      {"kernel32", "WriteConsoleW", address(WriteConsoleW)},
      {"kernel32", "ReadConsoleW", address(ReadConsoleW)},
      {"kernel32", "MultiByteToWideChar", address(MultiByteToWideChar)},
      {"kernel32", "WideCharToMultiByte", address(WideCharToMultiByte)},
      {"kernel32", "SetFilePointerEx", address(SetFilePointerEx)},
      {"oleaut32", "SysAllocStringLen", address(SysAllocStringLen)},
      {"kernel32", "SysAllocStringLen", nullptr},
      {"oleaut32", "WriteConsoleW", nullptr},
      {"user32", "WriteConsoleW", nullptr},
      {"kernel32", "writeconsolew", nullptr},
      {"kernel32", "WriteConsole", nullptr},
      {"kernel32", "GetStringTypeExW", address(GetStringTypeExW)},
      {"user32", "CharUpperBuffW", address(CharUpperBuffW)},
      {"kernel32", "CharUpperBuffW", nullptr},
      {"user32", "GetStringTypeExW", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.library) + "!" + c.name);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(c.library), c.name), c.expected);
    if (!c.expected) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
  }
  // Windows callers may pass a small number in place of the name pointer. It must be recognised
  // before it is read as a string, since address 1 cannot be dereferenced.
  EXPECT_EQ(GetProcAddress(GetModuleHandleA("kernel32"), reinterpret_cast<LPCSTR>(1)), nullptr) << "an ordinal";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(PosixModule, RejectsHandlesOfNoLibrary) {
  HMODULE stranger = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x12340000));
  // The name is one that kernel32 does have, so the error shows that the handle is judged first:
  // module not found, not function not found.
  EXPECT_EQ(GetProcAddress(stranger, "WriteConsoleW"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(stranger));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// Every function of the table the interface is declared from is found, under its name, in the library
// its line gives, and is that function.
TEST(PosixModule, FindsEveryDeclaredFunction) {
  struct Line {
    const char* library;
    const char* name;
    FARPROC function;
  };
  // The macro turns each OSAPI_FUNCTION entry of the included table into one row, with the library
  // and function names made into strings by #. A function added to the table is therefore tested
  // without a change here, but it must be declared and defined for its address to be taken.
  const Line lines[] = {
#define OSAPI_FUNCTION(module, injection, result, name, parameters) {#module, #name, address(name)},
#include "osapi_functions.inc"
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(std::string(line.name) + " in " + line.library);
    EXPECT_EQ(GetProcAddress(GetModuleHandleA(line.library), line.name), line.function);
  }
}

}  // namespace
