// A temporary folder that stands in for the user's configuration and the machine registry
// folder while a test runs; removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace profiletest
{
class TempConfig : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/halmora-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        std::filesystem::create_directories(root + "/config");
        std::filesystem::create_directories(root + "/machine");
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("HALMORA_MACHINE_REGISTRY_DIR", (root + "/machine").c_str(), 1);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    std::string UserFolder() const { return root + "/config/halmora"; }

    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::string root;
};
} // namespace profiletest
