// File names that have no exact form on the other side of the layer: refused as invalid, or kept apart, never one file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "error_numbers.h"
#include "osapi.h"
#include "paramlab.h"
#include "rtl_env.h"

namespace {

namespace fs = std::filesystem;
using namespace paramlab;

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    paramlab::testing::bind_runtime_conversions();
    char name[] = "/tmp/posix_names_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir_ = name;
    start_ = fs::current_path();
    fs::current_path(dir_);
    INOUTRES() = 0;
  }
  void TearDown() override {
    fs::current_path(start_);
    fs::remove_all(dir_);
  }
  // The names in the directory, as their bytes.
  std::set<std::string> listed() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
  // REWRITE of an 8-bit name, as a program writes it: the result code of the open.
  static uint16_t rewrite(const char* name) {
    TEXTREC file;
    ASSIGN(file, name);
    REWRITE(file);
    uint16_t result = INOUTRES();
    INOUTRES() = 0;
    if (result == 0) CLOSE(file);
    INOUTRES() = 0;
    return result;
  }
  static DWORD create_wide(const std::u16string& name) {
    SetLastError(0);
    HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(name.c_str()), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
  }

  std::string dir_;
  fs::path start_;
};

// Two 8-bit names that are not UTF-8 (the ANSI code page) would both become "caf" and U+FFFD, and
// the second REWRITE would empty the first file: the runtime refuses both as invalid names.
TEST_F(Names, TwoEightBitNamesThatAreNotUtf8AreRefused) {
  EXPECT_EQ(rewrite("caf\xE9"), ERROR_INVALID_NAME);
  EXPECT_EQ(rewrite("caf\xE8"), ERROR_INVALID_NAME);
  EXPECT_EQ(rewrite("caf\xC3\xA9"), 0) << "the same name in UTF-8 is a name like any other";
  EXPECT_EQ(listed(), (std::set<std::string>{"caf\xC3\xA9"}));
  FILEREC untyped;
  ASSIGN(untyped, "caf\xE9");
  RESET(untyped, 1);
  EXPECT_EQ(INOUTRES(), ERROR_INVALID_NAME) << "an untyped file";
  INOUTRES() = 0;
}

// The 8-bit functions take the bytes as the Linux name: the two names stay two files.
TEST_F(Names, EightBitFunctionsKeepTheBytesApart) {
  for (const char* name : {"caf\xE9", "caf\xE8"}) {
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
    CloseHandle(h);
  }
  EXPECT_EQ(listed(), (std::set<std::string>{"caf\xE9", "caf\xE8"}));
}

// A wide name with a lone surrogate has no UTF-8 form; written as U+FFFD it would open the file of
// that name. Every wide function of the file system refuses it; the name with U+FFFD is a file.
TEST_F(Names, WideNamesWithALoneSurrogateAreRefused) {
  const std::u16string high = u"caf\xD800", low = u"caf\xDC00", pair_cut = u"caf\xD83D.txt", fffd = u"caf\xFFFD";
  EXPECT_EQ(create_wide(fffd), ERROR_SUCCESS);
  for (const std::u16string& name : {high, low, pair_cut}) {
    SCOPED_TRACE(std::to_string(name[3]));
    EXPECT_EQ(create_wide(name), static_cast<DWORD>(ERROR_INVALID_NAME));
    auto w = reinterpret_cast<LPCWSTR>(name.c_str());
    const struct {
      const char* call;
      bool failed;
    } calls[] = {
        {"GetFileAttributesW", GetFileAttributesW(w) == INVALID_FILE_ATTRIBUTES},
        {"SetFileAttributesW", !SetFileAttributesW(w, FILE_ATTRIBUTE_READONLY)},
        {"DeleteFileW", !DeleteFileW(w)},
        {"MoveFileW", !MoveFileW(reinterpret_cast<LPCWSTR>(fffd.c_str()), w)},
        {"CreateDirectoryW", !CreateDirectoryW(w, nullptr)},
        {"RemoveDirectoryW", !RemoveDirectoryW(w)},
        {"SetCurrentDirectoryW", !SetCurrentDirectoryW(w)},
    };
    for (const auto& c : calls) {
      SCOPED_TRACE(c.call);
      EXPECT_TRUE(c.failed);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    }
  }
  EXPECT_EQ(listed(), (std::set<std::string>{"caf\xEF\xBF\xBD"}));
  // Through the runtime as well: a wide name assigned to a text file.
  TEXTREC file;
  ASSIGN(file, high.data(), static_cast<int32_t>(high.size()), FEUTF8);
  REWRITE(file);
  EXPECT_EQ(INOUTRES(), ERROR_INVALID_NAME);
  INOUTRES() = 0;
}

// A path that is not UTF-8 has no exact wide form either: the wide current directory refuses it.
TEST_F(Names, ACurrentDirectoryThatIsNotUtf8HasNoWideForm) {
  fs::create_directory(dir_ + "/caf\xE9");
  fs::current_path(dir_ + "/caf\xE9");
  char16_t buffer[512];
  EXPECT_EQ(GetCurrentDirectoryW(512, reinterpret_cast<LPWSTR>(buffer)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
  char bytes[512];
  EXPECT_GT(GetCurrentDirectoryA(sizeof bytes, bytes), 0u) << "the 8-bit form is the path's own bytes";
  EXPECT_EQ(std::string(bytes), dir_ + "/caf\xE9");
}

}  // namespace
