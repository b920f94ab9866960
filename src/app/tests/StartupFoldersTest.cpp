// Start-up refuses user folders it cannot use instead of putting settings and the crash log
// somewhere else.
#include "StartupTestSupport.h"

#include "osal/LogWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>

namespace
{
// Sets variables for one scope and puts the process environment back afterwards.
class ScopedEnvironment
{
public:
    void Set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!saved_.count(name))
        {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved_)
        {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(StartupFolders, UnusableUserFoldersAreRefusedWithTheirReason)
{
    apptest::TempFolder dir;
    std::ofstream(dir / "file") << "x";
    std::filesystem::create_directories(dir / "config");
    std::filesystem::create_directories(dir / "data");
    struct Case
    {
        std::optional<std::string> home, config, data;
        std::string message;
    };
    const Case cases[] = {
        {dir / "home", dir / "file", dir / "data", "XDG_CONFIG_HOME=" + (dir / "file") + "): " + (dir / "file") + " is a file"},
        {dir / "home", dir / "config", dir / "file", "XDG_DATA_HOME=" + (dir / "file") + "): " + (dir / "file") + " is a file"},
        {dir / "home", dir / "file/below", dir / "data", "cannot be used (XDG_CONFIG_HOME="},
        {std::nullopt, std::nullopt, std::nullopt, "HOME is not set (nor XDG_CONFIG_HOME)"},
        {std::nullopt, dir / "config", std::nullopt, "HOME is not set (nor XDG_DATA_HOME)"},
        {dir / "file", std::nullopt, dir / "data", "(HOME=" + (dir / "file") + "): " + (dir / "file") + " is a file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        {
            ScopedEnvironment env;
            env.Set("HOME", c.home);
            env.Set("XDG_CONFIG_HOME", c.config);
            env.Set("XDG_DATA_HOME", c.data);
            const apptest::Outcome run = apptest::RunStartupCaptured({"-relocate", "/a", "/b", "-zezfile", dir / "x.ZEZ"});
            EXPECT_EQ(run.code, halmora::app::kExitConfig);
            EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
            EXPECT_EQ(run.out.find("Crash log"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(dir / "file"));
    }
    // Usable folders start (and a relocation of a missing file fails as such).
    ScopedEnvironment env;
    env.Set("XDG_CONFIG_HOME", dir / "config");
    env.Set("XDG_DATA_HOME", dir / "data");
    const apptest::Outcome run = apptest::RunStartupCaptured({"-relocate", "/a", "/b", "-zezfile", dir / "x.ZEZ"});
    EXPECT_EQ(run.code, halmora::app::kExitFailed);
    EXPECT_NE(run.out.find("Crash log: " + (dir / "config") + "/halmora/"), std::string::npos) << run.out;
    // A new user's program folders are made at start-up (the decoded copies of compressed
    // files go to the audio folder).
    for (const char* folder : {"data/halmora/Audio", "data/halmora/Audio/Project Files", "data/halmora/RAP"})
        EXPECT_TRUE(std::filesystem::is_directory(dir / folder)) << folder;
    // The file named there is the one the log writer appends to.
    const size_t at = run.out.find("Crash log: ");
    ASSERT_NE(at, std::string::npos);
    const size_t end = run.out.find('\n', at);
    const std::string named = run.out.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
    std::filesystem::remove(named);
    WriteLogFile("start-up probe");
    EXPECT_TRUE(std::filesystem::is_regular_file(named)) << named;
}
} // namespace
