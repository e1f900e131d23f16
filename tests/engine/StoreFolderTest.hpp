#pragma once
// A fixture for tests of the preference store on real files: a fresh folder for each test, named
// after its suite and process so parallel test runs never share one, and removed afterwards.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/PreferenceStore.hpp"

namespace storefixtures {

class StoreFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int serial = 0;
        const std::string suite = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
        dir = std::filesystem::temp_directory_path() /
              ("tamberlit-" + suite + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dbFile() const { return (dir / engine::PreferenceStore::FILE_NAME).string(); }

    std::filesystem::path dir;
};

} // namespace storefixtures
