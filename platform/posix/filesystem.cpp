// Names in the file system: attributes, deleting, renaming, directories and the current directory.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "posix_error.h"
#include "utf8.h"

using namespace posix_layer;

namespace {

// The UTF-8 form of a wide name, for the 8-bit function of the same name. A lone surrogate has
// none (as U+FFFD it would name another file): false, with the invalid name's error (123).
bool narrow(LPCWSTR name, std::string& bytes) {
  if (!utf16_to_utf8(name, bytes)) return true;
  fail_with(ERROR_INVALID_NAME);
  return false;
}

bool null_name(const void* name) {
  if (name) return false;
  fail_with(ERROR_PATH_NOT_FOUND);
  return true;
}

// Hands text to a buffer of size characters as GetCurrentDirectory does: the length without the
// NUL when it fits, else the size needed with the NUL and the buffer untouched.
template <class Char>
DWORD deliver(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
  if (text.size() + 1 > size || !buffer) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.data(), text.size() * sizeof(Char));
  buffer[text.size()] = 0;
  return static_cast<DWORD>(text.size());
}

bool current_directory(std::string& path) {
  char buffer[PATH_MAX];
  if (!getcwd(buffer, sizeof buffer)) return false;
  path = buffer;
  return true;
}

}  // namespace

// Emulates GetFileAttributesA with stat: a directory is DIRECTORY, another file ARCHIVE; either is
// READONLY too when its owner may not write it. A missing name is 2, or 3 when its directory is
// missing. Leaves out HIDDEN, SYSTEM and the other attributes Linux has no notion of.
DWORD WINAPI GetFileAttributesA(LPCSTR lpFileName) {
  if (null_name(lpFileName)) return INVALID_FILE_ATTRIBUTES;
  struct stat st;
  if (stat(lpFileName, &st) != 0) {
    fail_on_name(lpFileName);
    return INVALID_FILE_ATTRIBUTES;
  }
  DWORD attributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
  return attributes;
}

// Emulates GetFileAttributesW as GetFileAttributesA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out.
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string name;
  if (null_name(lpFileName) || !narrow(lpFileName, name)) return INVALID_FILE_ATTRIBUTES;
  return GetFileAttributesA(name.c_str());
}

// Emulates SetFileAttributesA for READONLY, the one attribute Linux keeps: set, it takes every
// write permission away; clear, it gives the owner's back. Leaves out the other attributes (kept
// as they are, as Linux has none of them).
BOOL WINAPI SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
  if (null_name(lpFileName)) return FALSE;
  struct stat st;
  if (stat(lpFileName, &st) != 0) return fail_on_name(lpFileName);
  mode_t mode = st.st_mode & 07777;
  mode = dwFileAttributes & FILE_ATTRIBUTE_READONLY ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
  if (chmod(lpFileName, mode) != 0) return fail_from_errno();
  return TRUE;
}

// Emulates SetFileAttributesW as SetFileAttributesA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out.
BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  std::string name;
  if (null_name(lpFileName) || !narrow(lpFileName, name)) return FALSE;
  return SetFileAttributesA(name.c_str(), dwFileAttributes);
}

// Emulates DeleteFileA with unlink; a directory is access denied (5). Nothing else is left out.
BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (null_name(lpFileName)) return FALSE;
  if (unlink(lpFileName) != 0) return fail_on_name(lpFileName);
  return TRUE;
}

// Emulates DeleteFileW as DeleteFileA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out.
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string name;
  if (null_name(lpFileName) || !narrow(lpFileName, name)) return FALSE;
  return DeleteFileA(name.c_str());
}

// Emulates MoveFileA with renameat2: a new name that exists already fails with 183 and is left
// alone; a move to another file system fails with 17. Leaves out copying across file systems.
BOOL WINAPI MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
  if (null_name(lpExistingFileName) || null_name(lpNewFileName)) return FALSE;
  if (renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) return fail_with(ERROR_ALREADY_EXISTS);
    return fail_on_name(errno == ENOENT && access(lpExistingFileName, F_OK) == 0 ? lpNewFileName : lpExistingFileName);
  }
  return TRUE;
}

// Emulates MoveFileW as MoveFileA on the UTF-8 forms of the names, refusing one that has none (123).
// Leaves out what MoveFileA leaves out.
BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  std::string existing, renamed;
  if (null_name(lpExistingFileName) || null_name(lpNewFileName) || !narrow(lpExistingFileName, existing) ||
      !narrow(lpNewFileName, renamed))
    return FALSE;
  return MoveFileA(existing.c_str(), renamed.c_str());
}

// Emulates CreateDirectoryA with mkdir (permissions 0777 less the umask); a name that exists fails
// with 183. Leaves out the security record.
BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
  if (null_name(lpPathName)) return FALSE;
  if (mkdir(lpPathName, 0777) != 0) {
    if (errno == EEXIST) return fail_with(ERROR_ALREADY_EXISTS);
    return fail_on_name(lpPathName);
  }
  return TRUE;
}

// Emulates CreateDirectoryW as CreateDirectoryA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out.
BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  std::string name;
  if (null_name(lpPathName) || !narrow(lpPathName, name)) return FALSE;
  return CreateDirectoryA(name.c_str(), lpSecurityAttributes);
}

// Emulates RemoveDirectoryA with rmdir; a directory that is not empty fails with 145, a name that
// is no directory with 267. Nothing else is left out.
BOOL WINAPI RemoveDirectoryA(LPCSTR lpPathName) {
  if (null_name(lpPathName)) return FALSE;
  if (rmdir(lpPathName) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return fail_with(ERROR_DIR_NOT_EMPTY);
    if (errno == ENOTDIR && access(lpPathName, F_OK) == 0) return fail_with(ERROR_DIRECTORY);
    return fail_on_name(lpPathName);
  }
  return TRUE;
}

// Emulates RemoveDirectoryW as RemoveDirectoryA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out.
BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName) {
  std::string name;
  if (null_name(lpPathName) || !narrow(lpPathName, name)) return FALSE;
  return RemoveDirectoryA(name.c_str());
}

// Emulates SetCurrentDirectoryA with chdir. Nothing is left out.
BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
  if (null_name(lpPathName)) return FALSE;
  if (chdir(lpPathName) != 0) return fail_on_name(lpPathName);
  return TRUE;
}

// Emulates SetCurrentDirectoryW as SetCurrentDirectoryA on the UTF-8 form of the name, refusing one
// that has none (123). Leaves out what the 8-bit function leaves out. Leaves out what the 8-bit function leaves out.
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName) {
  std::string name;
  if (null_name(lpPathName) || !narrow(lpPathName, name)) return FALSE;
  return SetCurrentDirectoryA(name.c_str());
}

// Emulates GetCurrentDirectoryA with getcwd: the length without the NUL when the path fits the
// buffer of nBufferLength bytes, else the size it needs with the NUL (the buffer untouched); 0 on
// failure. Nothing is left out.
DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
  std::string path;
  if (!current_directory(path)) return fail_from_errno();
  return deliver(path, lpBuffer, nBufferLength);
}

// Emulates GetCurrentDirectoryW as GetCurrentDirectoryA does, counting in UTF-16 units; a path that
// is not UTF-8, which has no exact UTF-16 form, is refused (123). Nothing else is left out.
DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::string path;
  if (!current_directory(path)) return fail_from_errno();
  std::u16string units;
  if (utf8_to_utf16(path, true, units).ill_formed) return fail_with(ERROR_INVALID_NAME);
  return deliver(units, lpBuffer, nBufferLength);
}
