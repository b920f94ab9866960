// Every test of the file formats starts with an empty program profile of its own: the export
// pages store their choices (bit rates, depths, modes) there, and one test's choice must not
// become the next test's default.
#include "model/base/SettingsTable.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
class FreshProfilePerTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        path_ = std::filesystem::temp_directory_path() /
                ("formats_profile_" + std::to_string(::getpid()) + "_" + std::to_string(++count_) + ".ini");
        std::filesystem::remove(path_);
        halmora::model::SetSettingsProgramProfile(path_.c_str());
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        halmora::model::SetSettingsProgramProfile(nullptr);
        halmora::profile::DropProfileCache();
        std::filesystem::remove(path_);
    }

    std::filesystem::path path_;
    int count_ = 0;
};

const bool g_freshProfileListener = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshProfilePerTest);
    return true;
}();
} // namespace
