// The README's example of files by name, on both platforms: the file it leaves, what it prints, a failed open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "error_numbers.h"
#include "platforms.h"

namespace paramlab::e2e {
namespace {

using test::InputFrom;
using test::OutputTo;

void keeps_the_number(const Platform& p) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("paramlab-e2e-keep-" + p.name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  test::Command c = p.command("");
  c.argv[0] = p.child_dir + "/child_keep" + (p.wine ? ".exe" : "");
  c.cwd = dir.string();

  test::RunResult r = test::run_redirected(c, InputFrom::bytes("12\r\n"), OutputTo::pipe());
  EXPECT_EQ(r.out, "12\r\n");
  EXPECT_EQ(r.exit_code, 0);
  std::ifstream in(dir / "keep.txt", std::ios::binary);
  std::ostringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "12\r\nkept\r\n");

  // A directory where the file should be: the rewrite is denied, and the check reports it.
  in.close();
  std::filesystem::remove(dir / "keep.txt");
  std::filesystem::create_directory(dir / "keep.txt");
  r = test::run_redirected(c, InputFrom::bytes("12\r\n"), OutputTo::pipe());
  EXPECT_EQ(r.out.rfind("Runtime error 5 at $", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_code, io_result::access_denied);
  std::filesystem::remove_all(dir);
}

PLATFORM_TEST(Files, ReadmeExampleKeepsTheNumber) { keeps_the_number(p); }

}  // namespace
}  // namespace paramlab::e2e
