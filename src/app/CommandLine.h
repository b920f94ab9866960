// The main program's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace halmora::app
{
struct CommandLineInfo
{
    enum class Action
    {
        Run,               // the program with its main window
        Register,          // -register / -install: shortcuts, program path, automation server; then end
        Unregister,        // -unregister: remove the shortcuts; then end
        RebuildDatabase,   // -RebuildVellacordDB: ends start-up
        Batch,             // -batch job [output]: no main window
        Watch,             // -watch folder: no main window
        Relocate,          // -relocate old new with -zezfile / -scan: console relocation
        TestHostDsp,       // /TESTHOST_DSP:"module": effect test host
        Patcher,           // /ONYRA_PATCHER
    };
    Action action = Action::Run;

    std::optional<int32_t> versionId;   // /VERSIONID=n
    std::string language;               // -lang code (becomes YQ_LANGUAGE)
    std::optional<int32_t> testRunMode; // /TESTRUN n (results in testrun.xml)
    bool noLogonCheck = false;          // /L: no administrator log-on check, no hand-over
    bool automationStart = false;       // -Embedding: started by the automation server
    std::optional<std::pair<int64_t, int64_t>> region; // /REGION:start,length
    std::optional<std::pair<int64_t, int64_t>> zoom;   // /ZOOM:start,end
    bool drawWave = false;              // /DRAWWAVE
    std::string dspFolder;              // /DSP_FOLDER:"folder"
    std::string testHostModule;         // /TESTHOST_DSP:"module"

    std::string batchJob;
    std::string batchOutput;
    std::string watchFolder;
    std::string relocateOld;
    std::string relocateNew;
    std::vector<std::string> zezFiles;
    std::vector<std::string> scanFolders;

    std::vector<std::string> files;     // anything else: files to open by their extension
    std::vector<std::string> errors;    // arguments that could not be understood
    std::vector<std::string> notices;   // arguments that are ignored, each with why
};

// Parses the arguments after the program name. Option names are case-insensitive and take
// a dash or a slash; an option missing its value is reported in `errors`, never guessed.
// An absolute path is a file when it has folders or an extension; other unknown options are
// errors, except those beginning with -E, -e or -L (or the slash forms), which are never
// files and are ignored with a notice. -zezfile and -scan need -relocate.
CommandLineInfo ParseCommandLine(const std::vector<std::string>& args);
} // namespace halmora::app
