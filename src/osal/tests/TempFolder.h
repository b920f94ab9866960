// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include "osal/ProgramPaths.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class OsalTempFolder
{
public:
    OsalTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "osaltest-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) m_path = made;
    }
    ~OsalTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    OsalTempFolder(const OsalTempFolder&) = delete;
    OsalTempFolder& operator=(const OsalTempFolder&) = delete;

    // The folder with a trailing "/".
    std::string Path() const { return m_path + "/"; }
    std::string Write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path p = m_path + "/" + relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }
    std::string Mkdir(const std::string& relative) const
    {
        std::filesystem::create_directories(m_path + "/" + relative);
        return m_path + "/" + relative + "/";
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};

// Points the program paths at a test's program folder, with the XDG configuration folder as
// the only variable of the environment.
inline void OsalUseProgramFolder(const std::string& programFolder, const std::string& programFile,
                                 const std::string& configHome)
{
    halmora::osal::ProgramPathEnvironment e;
    e.programFolder = programFolder;
    e.programFile = programFile;
    e.getenv = [configHome](const std::string& name, std::string& value) {
        if (name != "XDG_CONFIG_HOME") return false;
        value = configHome;
        return true;
    };
    halmora::osal::SetProgramPathEnvironment(std::move(e));
}
