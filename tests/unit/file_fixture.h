// Test set-up for files opened by name: a fresh directory per test, files made and read in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "osapi.h"
#include "rtl_env.h"

namespace paramlab::testing {

class NamedFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bind_runtime_conversions(); }
  void SetUp() override {
    INOUTRES() = 0;
    ERRNO() = 0;
    FILEMODE = file_access::read_write;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("paramlab-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" + run_tag());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    INOUTRES() = 0;
    FILEMODE = file_access::read_write;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The path of name in the test's directory, as the runtime is given it.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void make(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string content(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t entries() const { return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_), {})); }

  std::filesystem::path dir_;
};

}  // namespace paramlab::testing
