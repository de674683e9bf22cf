// The layer's names in the file system: attributes, deleting, renaming, directories, the current directory.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "osapi.h"

namespace {

namespace fs = std::filesystem;

// Runs the layer's calls on names against a small real tree: "file", "dir" and "dir/inner". SetUp
// remembers the current directory and builds the tree afresh, and the tests check their effects
// through std::filesystem, independently of the layer. Since a test may enter the tree or make
// "file" read-only, TearDown undoes both before it deletes anything.
class PosixFileSystem : public ::testing::Test {
 public:
  // Public because the lambdas in the failure table reach it through a reference to this class,
  // which protected access would not allow from a derived test.
  std::string at(const std::string& name) const { return (root / name).string(); }

 protected:
  void SetUp() override {
    start = fs::current_path();
    // The process id keeps runs at the same time apart. Tests in one process share the path, so
    // leftovers are removed first.
    root = fs::temp_directory_path() / ("paramlab-fs-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "dir");
    std::ofstream(root / "file") << "x";
    std::ofstream(root / "dir" / "inner") << "y";
  }
  void TearDown() override {
    // Leaves the tree before deleting it; otherwise the process would stand in a directory that is
    // gone, and current_path() in the next SetUp would fail.
    fs::current_path(start);
    // Throws if "file" is missing, so a test has to leave it in place.
    fs::permissions(root / "file", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(root);
  }
  fs::path root, start;
};

TEST_F(PosixFileSystem, FailuresCarryTheWindowsNumbers) {
  struct Case {
    const char* name;
    BOOL (*call)(const PosixFileSystem&);
    DWORD error;
  };
  // Linux gives ENOENT both for a missing name and for a missing directory before it, so the layer
  // must tell 2 from 3 itself. Likewise rename() would replace "dir/inner", while MoveFileA has to
  // refuse.
  const Case cases[] = {
      {"delete a missing file", [](const PosixFileSystem& t) { return DeleteFileA(t.at("none").c_str()); },
       ERROR_FILE_NOT_FOUND},
      {"delete in a missing directory", [](const PosixFileSystem& t) { return DeleteFileA(t.at("no/file").c_str()); },
       ERROR_PATH_NOT_FOUND},
      {"move onto a name that exists",
       [](const PosixFileSystem& t) { return MoveFileA(t.at("file").c_str(), t.at("dir/inner").c_str()); },
       ERROR_ALREADY_EXISTS},
      {"move a missing file",
       [](const PosixFileSystem& t) { return MoveFileA(t.at("none").c_str(), t.at("other").c_str()); },
       ERROR_FILE_NOT_FOUND},
      {"make a directory that exists",
       [](const PosixFileSystem& t) { return CreateDirectoryA(t.at("dir").c_str(), nullptr); }, ERROR_ALREADY_EXISTS},
      {"remove a directory that is not empty",
       [](const PosixFileSystem& t) { return RemoveDirectoryA(t.at("dir").c_str()); }, ERROR_DIR_NOT_EMPTY},
      {"remove a file as a directory", [](const PosixFileSystem& t) { return RemoveDirectoryA(t.at("file").c_str()); },
       ERROR_DIRECTORY},
      {"enter a missing directory", [](const PosixFileSystem& t) { return SetCurrentDirectoryA(t.at("none").c_str()); },
       ERROR_FILE_NOT_FOUND},
      {"a null name", [](const PosixFileSystem&) { return DeleteFileW(nullptr); }, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_FALSE(c.call(*this));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(fs::exists(root / "file")) << "a refused move leaves both names";
  EXPECT_TRUE(fs::exists(root / "dir" / "inner"));
}

TEST_F(PosixFileSystem, AttributesAndReadOnly) {
  EXPECT_EQ(GetFileAttributesA(at("dir").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA(at("file").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(at("no/file").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Only the read-only bit is given, yet the archive bit is still reported afterwards;
  // FILE_ATTRIBUTE_NORMAL then clears read-only again.
  ASSERT_TRUE(SetFileAttributesA(at("file").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesA(at("file").c_str()),
            static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesA(at("file").c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(at("file").c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
}

TEST_F(PosixFileSystem, WideNamesAndTheCurrentDirectory) {
  std::u16string name = u"ąžuolas";
  std::string utf8 = "\xC4\x85\xC5\xBEuolas";
  const std::string dir = at("dir");  // ASCII: the temporary directory's own name
  std::u16string wide_dir(dir.begin(), dir.end());
  // The directory made and removed below has a relative name, so it lands in "dir" only if this
  // call moved the whole process.
  ASSERT_TRUE(SetCurrentDirectoryW(wide_dir.c_str()));
  ASSERT_TRUE(CreateDirectoryW(name.c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(root / "dir" / utf8));
  char16_t buffer[512];
  DWORD length = GetCurrentDirectoryW(512, buffer);
  EXPECT_EQ(std::u16string(buffer, length), wide_dir);
  // The marks show whether a call with too small a buffer writes into it.
  char16_t tiny[4] = {u'#', u'#', u'#', u'#'};
  // Success returns the length without the NUL, but a short buffer gets the size with it: for a
  // path of 20 characters, 20 and 21.
  EXPECT_EQ(GetCurrentDirectoryW(4, tiny), wide_dir.size() + 1) << "the size it needs, with the NUL";
  EXPECT_EQ(tiny[0], u'#');
  EXPECT_TRUE(RemoveDirectoryW(name.c_str()));
}

}  // namespace
