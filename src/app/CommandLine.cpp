#include "app/CommandLine.h"

#include <cctype>
#include <charconv>
#include <strings.h>

namespace halmora::app
{
namespace
{
bool IsOption(const std::string& arg) { return arg.size() > 1 && (arg[0] == '-' || arg[0] == '/'); }

// True when arg is "-name" or "/name", case-insensitively.
bool Is(const std::string& arg, const char* name)
{
    return IsOption(arg) && strcasecmp(arg.c_str() + 1, name) == 0;
}

// For "/NAME<sep>value" returns the value; nullopt when arg has another name.
std::optional<std::string> ValueAfter(const std::string& arg, const char* name, char sep)
{
    const size_t n = std::char_traits<char>::length(name);
    if (!IsOption(arg) || arg.size() < n + 2 || strncasecmp(arg.c_str() + 1, name, n) != 0 || arg[n + 1] != sep)
        return std::nullopt;
    std::string value = arg.substr(n + 2);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

// True when the last name of the path has an extension ("/Song.zez"; not "/frobnicate").
bool HasExtension(const std::string& arg)
{
    const size_t dot = arg.find_last_of('.');
    return dot != std::string::npos && dot > arg.find_last_of('/') + 1 && dot + 1 < arg.size();
}

template <typename T> bool ParseNumber(const std::string& text, T* out)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    return ec == std::errc() && p == end && !text.empty();
}

bool ParsePair(const std::string& text, std::pair<int64_t, int64_t>* out)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    return ParseNumber(text.substr(0, comma), &out->first) && ParseNumber(text.substr(comma + 1), &out->second);
}
} // namespace

CommandLineInfo ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLineInfo info;
    using A = CommandLineInfo::Action;
    auto next = [&](size_t& i, std::string* out, const std::string& option) {
        if (i + 1 < args.size())
        {
            *out = args[++i];
            return true;
        }
        info.errors.push_back(option + ": a value is missing");
        return false;
    };

    int relocations = 0;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        std::string value;
        if (Is(arg, "register") || Is(arg, "install"))
            info.action = A::Register;
        else if (Is(arg, "unregister"))
            info.action = A::Unregister;
        else if (Is(arg, "RebuildVellacordDB"))
            info.action = A::RebuildDatabase;
        else if (Is(arg, "language") || Is(arg, "lang"))
            next(i, &info.language, arg);
        else if (auto v = ValueAfter(arg, "VERSIONID", '='))
        {
            int32_t id = 0;
            if (ParseNumber(*v, &id))
                info.versionId = id;
            else
                info.errors.push_back(arg + ": not a number");
        }
        else if (Is(arg, "batch"))
        {
            info.action = A::Batch;
            if (next(i, &info.batchJob, arg) && i + 1 < args.size() && !IsOption(args[i + 1]))
                info.batchOutput = args[++i];
        }
        else if (Is(arg, "watch"))
        {
            info.action = A::Watch;
            next(i, &info.watchFolder, arg);
        }
        else if (Is(arg, "relocate"))
        {
            info.action = A::Relocate;
            ++relocations;
            if (next(i, &info.relocateOld, arg)) next(i, &info.relocateNew, arg);
        }
        else if (Is(arg, "zezfile"))
        {
            if (next(i, &value, arg)) info.zezFiles.push_back(value);
        }
        else if (Is(arg, "scan"))
        {
            if (next(i, &value, arg)) info.scanFolders.push_back(value);
        }
        else if (Is(arg, "TESTRUN"))
        {
            int32_t mode = 0;
            if (next(i, &value, arg))
            {
                if (ParseNumber(value, &mode))
                    info.testRunMode = mode;
                else
                    info.errors.push_back(arg + " " + value + ": not a mode number");
            }
        }
        else if (Is(arg, "L"))
            info.noLogonCheck = true;
        else if (auto r = ValueAfter(arg, "REGION", ':'))
        {
            std::pair<int64_t, int64_t> p;
            if (ParsePair(*r, &p))
                info.region = p;
            else
                info.errors.push_back(arg + ": expected start,length");
        }
        else if (auto z = ValueAfter(arg, "ZOOM", ':'))
        {
            std::pair<int64_t, int64_t> p;
            if (ParsePair(*z, &p))
                info.zoom = p;
            else
                info.errors.push_back(arg + ": expected start,end");
        }
        else if (Is(arg, "DRAWWAVE"))
            info.drawWave = true;
        else if (auto d = ValueAfter(arg, "DSP_FOLDER", ':'))
            info.dspFolder = *d;
        else if (auto m = ValueAfter(arg, "TESTHOST_DSP", ':'))
        {
            info.action = A::TestHostDsp;
            info.testHostModule = *m;
        }
        else if (Is(arg, "ONYRA_PATCHER"))
            info.action = A::Patcher;
        else if (arg[0] == '/' && arg.find('/', 1) != std::string::npos)
            info.files.push_back(arg); // an absolute path with folders, never an option
        else if (Is(arg, "Embedding"))
            info.automationStart = true; // started by the automation server
        else if (IsOption(arg) && (arg[1] == 'E' || arg[1] == 'e' || arg[1] == 'L'))
            info.notices.push_back(arg + " is ignored: it is not a file, and not an option of this program");
        else if (arg.size() > 1 && arg[0] == '-')
            info.errors.push_back(arg + ": unknown option");
        else if (arg[0] == '/' && !HasExtension(arg))
            info.errors.push_back(arg + ": unknown option (a file to open needs its extension)");
        else
            info.files.push_back(arg); // a leading slash here is an absolute path
    }
    if (info.action == A::Relocate)
    {
        if (info.zezFiles.empty() && info.scanFolders.empty())
            info.errors.push_back("-relocate: name project files with -zezfile or folders with -scan");
        if (relocations > 1)
            info.errors.push_back("-relocate: given more than once; relocate one location at a time");
        if (relocations > 0 && info.relocateOld.empty())
            info.errors.push_back("-relocate: the old location is empty");
    }
    else
    {
        if (!info.zezFiles.empty())
            info.errors.push_back("-zezfile: needs -relocate old new");
        if (!info.scanFolders.empty())
            info.errors.push_back("-scan: needs -relocate old new");
    }
    return info;
}
} // namespace halmora::app
