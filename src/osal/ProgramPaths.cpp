// GetProgramPath: the working folders (ids 0 to 45) and the table of fixed files and folders.
#include "osal/ProgramPaths.h"

#include "platform/profile/PrivateProfile.h"
#include "osal/PathUtils.h"
#include "osal/ProductInfo.h"
#include "osal/ProgramPathsInternal.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "osal/seams/CommandsServices.h"
#include "osal/seams/EffectsOsalServices.h"
#include "osal/seams/ModelServices.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/statfs.h>

namespace fs = std::filesystem;

// Named rather than anonymous: the library is built in unity batches.
namespace halmora::osal::pathtable
{
using namespace halmora::osal::paths;

constexpr int64_t kProgramPathIso9660Magic = 0x9660;
constexpr int64_t kProgramPathUdfMagic = 0x15013346;

std::string P() { return ProgramFolder(); }
std::string C(int32_t kind, const char* name)
{
    char b[MAX_PATH];
    GetUserContentPath(name, b, kind);
    return b;
}
std::string D(const char* name)
{
    char b[MAX_PATH];
    GetUserDataPath(name, b);
    return b;
}
std::string Path(unsigned id, ProjektInfo* project = nullptr, const char* folder = nullptr, int32_t user = -1,
                 int32_t remote = 0)
{
    char b[MAX_PATH];
    GetProgramPath(id, b, MAX_PATH, project, folder, user, remote);
    return b;
}

// The drive of the folder is a CD-ROM: a mounted ISO 9660 or UDF file system.
bool OnCdRom(const std::string& folder)
{
    if (folder.empty()) return false;
    if (const auto& probe = Env().isOnCdRom) return probe(folder);
    fs::path p(folder);
    std::error_code ec;
    while (!p.empty() && !fs::exists(p, ec)) p = p.parent_path();
    struct statfs st{};
    if (p.empty() || statfs(p.c_str(), &st) != 0) return false;
    const auto type = static_cast<int64_t>(st.f_type);
    return type == kProgramPathIso9660Magic || type == kProgramPathUdfMagic;
}

std::string AudioFolderCreated()
{
    const std::string audio = Path(69);
    std::error_code ec;
    fs::create_directories(audio, ec);
    return audio;
}

// file title + "_" + code, in the long form, the three-letter form and the language part.
std::string LanguageVariant(const std::string& path, const std::string& code)
{
    static const struct
    {
        const char* two;
        const char* three;
    } kThree[] = {{"en", "eng"}, {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"it", "ita"}, {"nl", "nld"},
                  {"pt", "por"}, {"pl", "pol"}, {"ru", "rus"}, {"ja", "jpn"}, {"zh", "zho"}, {"sv", "swe"}};
    const fs::path p(path);
    const std::string lang = code.substr(0, code.find('_'));
    std::string forms[3] = {code, "", lang};
    for (const auto& t : kThree)
        if (lang == t.two) forms[1] = t.three;
    for (const auto& form : forms)
    {
        if (form.empty()) continue;
        const fs::path v = p.parent_path() / (p.stem().string() + "_" + form + p.extension().string());
        const std::string n = Normalise(v.string());
        if (Exists(n)) return n;
    }
    return {};
}

std::string InstallLanguage()
{
    std::string lang = InstallConfigString("Install", "Language", "");
    if (lang.size() > 31) lang.resize(31);
    return lang;
}

// Normalised; when missing, the English variant, then (with `language`) the configured one.
std::string Variants(const std::string& path, bool language)
{
    std::string n = Normalise(path);
    if (Exists(n)) return n;
    if (std::string v = LanguageVariant(path, "en_UK"); !v.empty()) return v;
    if (language)
    {
        const std::string lang = InstallLanguage();
        if (!lang.empty())
            if (std::string v = LanguageVariant(path, lang); !v.empty()) return v;
    }
    return n;
}

std::string FirstExisting(std::initializer_list<std::string> candidates)
{
    std::string last;
    for (const auto& c : candidates)
    {
        last = Normalise(c);
        if (Exists(last)) return last;
    }
    return last;
}

std::string TitleWithoutX64()
{
    std::string t = ProgramTitle();
    if (t.size() >= 4 && t.compare(t.size() - 4, 4, "_x64") == 0) t.resize(t.size() - 4);
    return t;
}

// Per-user folders: the user's own folder below the effect presets when user administration
// names one, else the common folder.
std::string PerUser(std::string common, const char* folderName, int32_t user, int32_t remote)
{
    std::string name;
    if ((user != 0 || remote) && seams::Commands().userFolderName(user, remote, name) && !name.empty() &&
        name.find('/') == std::string::npos && name != "." && name != "..")
        return C(CONTENT_FXPRESETS, nullptr) + "fx-preset/user_" + name + "/" + folderName + "/";
    return common;
}

std::string FolderSetting(const char* key)
{
    return seams::App().folderSetting(key);
}

const char* WorkingFolderKey(unsigned id)
{
    if (id >= 1 && id <= 11) return "ImportDirectory";
    if (id == 0 || (id >= 12 && id <= 16) || (id >= 19 && id <= 28)) return "HDDirectory";
    if (id == 29 || id == 44) return "OutputDirectoryName";
    if (id == 31 || id == 32) return "RamDirectory";
    if ((id >= 33 && id <= 42) || id == 45) return "ZezDirectory";
    if (id == 43) return "RecordDirectory";
    return nullptr;
}

bool InRange(unsigned id, unsigned a, unsigned b) { return id >= a && id <= b; }

// The first choice of the working folders: the folder a project gives this id, or empty.
std::string ProjectOverride(unsigned id, ProjektInfo* project, bool commonTail, bool& recordRule)
{
    recordRule = false;
    ProjectPathFacts facts;
    if (!project || !seams::Model().projectFacts(project, facts)) return {};
    if (facts.kind == 2)
    {
        if (commonTail || id <= 2 || id == 8 || InRange(id, 12, 28) || InRange(id, 30, 42) || id == 45)
            return facts.folder;
        if (id == 29 || id == 44) return facts.keepOutputFolder ? std::string() : facts.folder;
        if (id == 43)
        {
            recordRule = true;
            return facts.recordFolder[0] ? facts.recordFolder : facts.folder;
        }
        return {};
    }
    if (facts.kind == 1 && facts.folder[0] && !commonTail)
    {
        if (id == 0 || id == 13 || id == 14 || id == 20 || id == 21 || InRange(id, 23, 28) || InRange(id, 30, 32))
            return facts.folder;
        if (id == 44 && !facts.keepOutputFolder) return facts.folder;
    }
    return {};
}

// The working folders before the fallbacks; `setting` is the result without project or folder.
std::string WorkingFolder(unsigned id, const std::string& setting, ProjektInfo* project, const char* folder,
                          bool commonTail)
{
    bool recordRule = false;
    std::string result = ProjectOverride(id, project, commonTail, recordRule);
    const bool overridden = !result.empty();
    if (!overridden) result = folder ? std::string(folder) : setting;
    const bool zez = !commonTail && ((id >= 33 && id <= 42) || id == 45);
    if (!zez && OnCdRom(result)) result = AudioFolderCreated();
    if (recordRule)
    {
        if (!seams::Commands().checkWriteAccess(result.c_str()))
            result = seams::Commands().defaultWritableFolder(result.c_str());
    }
    return result;
}

std::string CachedFolder(std::string& cache, const std::string& path)
{
    if (cache.empty())
    {
        // Shortcuts of the original are symbolic links here, which the file system follows.
        std::error_code ec;
        const fs::path c = fs::canonical(path, ec);
        cache = ec ? path : WithSlash(c.string());
    }
    return cache;
}

std::string ContentBase() { return C(CONTENT_SETTINGS, nullptr); }

std::string InstallationFeatureFile()
{
    const std::string def = std::string("installation") + kProductSuffix + "_" + std::to_string(kProductMajorVersion) + ".ini";
    std::string value = ExpandEnvironment(InstallConfigString("install", "installationIni", def.c_str()));
    if (value.find('/') != std::string::npos)
    {
        std::error_code ec;
        fs::create_directories(fs::path(value).parent_path(), ec);
        return value;
    }
    return C(CONTENT_SETTINGS, value.c_str());
}

std::string Manual()
{
    const std::string p = P();
    std::string r = Variants(p + TitleWithoutX64() + ".pdf", true);
    if (Exists(r)) return r;
    r = Variants(p + kOriginalFilename + ".pdf", true);
    if (Exists(r)) return r;
    return Variants(p + "manual.pdf", true);
}

std::string HelpFile()
{
    std::string r = Variants(P() + TitleWithoutX64() + ".CHM", true);
    for (unsigned folderId : {153u, 46u})
    {
        if (Exists(r)) break;
        r = Variants(Path(folderId) + kOriginalFilename + ".CHM", true);
    }
    return r;
}

std::string Splash()
{
    const std::string v = Path(153), b = Path(120), sfx = kProductSuffix;
    return FirstExisting({v + "Bitmaps/SplashScreen" + sfx + ".png", b + "SplashScreen" + sfx + ".png",
                          v + "Bitmaps/SplashScreen.png", b + "SplashScreen.png", b + "SplashScreen.bmp"});
}

bool NtscDvd()
{
    const std::string profile = Path(89);
    return GetPrivateProfileIntA("Setup", "NTSC_DVD", 0, profile.c_str()) != 0;
}

// The fixed files and folders, ids 46 to 156. commonTail is set for the ids that end in it.
std::string FixedPath(unsigned id, int32_t size, int32_t user, int32_t remote, bool& commonTail)
{
    commonTail = false;
    const std::string p = P();
    auto existsOr = [](const std::string& a, const std::string& b) { return Exists(a) ? a : b; };
    switch (id)
    {
    case 46: case 47: case 48: return Canonical(p);
    case 54: return C(1, "BCM.ini");
    case 55: return existsOr(p + "DdpExport/ddpexport2", p + "DdpExport/ddpexport");
    case 56: return p + "DiscProfiler/discprofiler";
    case 58: return C(1, "FaultlineDll/crash.log");
    case 59: return C(1, "Sync.log");
    case 60: return p + "WavDest.ax";
    case 61: return p + "Vovivuviv64.dll";
    case 62: return p + "RadiRur.dll";
    case 63: return C(1, "AMLog.txt");
    case 64: return C(1, "DxPlugins.ini");
    case 65: return p + "DvdAudio/dvdaudio.dll";
    case 66: return NtscDvd() ? p + "pframe_NTSC.bin" : p + "pframe.bin";
    case 67: return Manual();
    case 68:
    {
        std::string r = C(8, "Macros/");
        if (!IsFolder(r) && IsFolder(Path(154) + "Macros/")) r = Path(154) + "Macros/";
        return PerUser(r, "Macros", user, remote);
    }
    case 69: return WithSlash(D("Audio"));
    case 70: return p + "Yqcdr/Yqcdr.exe";
    case 71: case 110: return p + "Layer2/mp2dec.dll";
    case 72: return p + "ScoreEditor/scoreeditor";
    case 73:
    {
        const std::string own = p + "Install" + kProductSuffix + ".cfg";
        return Exists(own) ? own : p + "Install.cfg";
    }
    case 74: return p + "revaraRE.dll";
    case 75: return p + "ReZuvavuv.exe";
    case 76: return p + "libogg_x64.dll";
    case 77: case 78: return p + "libvorbis_x64.dll";
    case 80: case 81: return C(2, "fx-preset/");
    case 82:
    {
        std::string t = GetProgramText(1080, nullptr);
        if (t.empty()) t = "Audio/ProjectFiles";
        return WithSlash(D(t.c_str()));
    }
    case 83: return WithSlash(D("Audio/FTP"));
    case 84: return WithSlash(D("RAP"));
    case 85: return Normalise(p + "DvdAudio/dvdaudioauthor");
    case 86: return C(2, "fx-preset/Metronom1.wav");
    case 87: return C(2, "fx-preset/Metronom2.wav");
    case 88: return p + "MP3/";
    case 89: return C(1, (ProgramTitle() + ".ini").c_str());
    case 90: return C(1, "crm.ini");
    case 91: return C(1, "crm.dat");
    case 92: return p + "amrun.exe";
    case 93: return p + "winrunas.exe";
    case 94: return C(64, "WizardSamples/");
    case 95: return p + "RegModule/ZIZEZIRIVAD.dll";
    case 96: return HelpFile();
    case 97: return p + "Sampler Instruments/UserZones/";
    case 98: return C(16, "Synth/");
    case 99: return CachedFolder(GetState().synthFolder, C(16, "YqSynth/"));
    case 100: return p + "Tutorials/";
    case 101: return C(1, "scrub.ini");
    case 102: return Normalise(Path(120) + "surface.ini");
    case 103:
    {
        const std::string r = Variants(Path(46) + "Language/tips.txt", false);
        return Exists(r) ? r : Variants(p + "tips.txt", false);
    }
    case 104: return C(4, "Agreement.rtf");
    case 105: return p + "yqcompanion.dll";
    case 106: return p + "yqasio.sys";
    case 107: return C(1, "JpgPerformance.log");
    case 108: return existsOr(p + "mediaproxy_x64.dll", p + "mediaproxy64.dll");
    case 109: return C(8, "DrumMaps/");
    case 111: return p + "Layer2/mp2enc.dll";
    case 112: return p + "Layer3/mp3enc.dll";
    case 113: return p + "MetaEdit/default.prx";
    case 114: return p + "MetaEdit/defprev.prx";
    case 115: return p + "mp3utils.dll";
    case 116: return p + "mp3surround.dll";
    case 117: return p + "tocprint.exe";
    case 118: return existsOr(p + "LabelPrint2/labelprint.exe", p + "LabelPrint/labelprint.exe");
    case 119: return C(1, "CDImport.cfg");
    case 120: return p + "bitmaps/";
    case 121: return p + "update.exe";
    case 122: return p + GetProgramText(683, nullptr) + ".hlp";
    case 123: return C(8, "Templates/");
    case 124: return InstallationFeatureFile();
    case 125: return C(1, "DaZoduDezodu.ini");
    case 126: return C(1, "DaZoduDezodu.log");
    case 127: return Path(120) + "yqgui.4.0/";
    case 128: return existsOr(p + "YqRestart.exe", p + "OnyraRestart.exe");
    case 129:
    {
        std::string r = seams::EffectsOsal().firstEffectModuleFolder();
        if (r.empty()) return Path(140);
        if (size > 0 && r.size() >= static_cast<size_t>(size)) r.resize(static_cast<size_t>(size) - 1);
        return r;
    }
    case 130: return Path(139, nullptr, nullptr, user, remote) + "Template.ZEZ";
    case 131: return Path(139, nullptr, nullptr, user, remote) + "Monitor.ZEZ";
    case 132: return Path(120) + "DefaultColor.bmp";
    case 133:
    {
        std::string r = ProgramFile();
        if (size > 0 && r.size() >= static_cast<size_t>(size)) r.resize(static_cast<size_t>(size) - 1);
        return r;
    }
    case 134:
    {
        const std::string r = Variants(Path(46) + "Language/fx.rtf", false);
        return Exists(r) ? r : Normalise(Path(120) + "fx.rtf");
    }
    case 135:
        return FirstExisting({Path(46) + "helpwizard.ini", Path(46) + "Language/helpwizard.ini",
                              Path(120) + "helpwizard.ini"});
    case 136:
    {
        const std::string a = Normalise(Path(46) + "Framewright/Framewright.exe");
        return Exists(a) ? a : Normalise(Path(46) + "Framewright/Framewright/Framewright.exe");
    }
    case 137: return Normalise(Path(46) + "Capture/YqCaptureApp");
    case 138: commonTail = true; return C(8, "Controlpanels/");
    case 139: return PerUser(C(8, "Templates/"), "Templates", user, remote);
    case 140: return CachedFolder(GetState().moduleFolder, p + "DspDll/");
    case 141: commonTail = true; return WithSlash(ContentBase());
    case 142:
    {
        std::string r = C(1, "Workspaces/");
        if (!IsFolder(r) && IsFolder(Path(154) + "Workspaces/")) r = Path(154) + "Workspaces/";
        return PerUser(r, "Workspaces", user, remote);
    }
    case 143:
        commonTail = true;
        return WithSlash(InstallConfigString("install", "ContentPath", (WithSlash(ContentBase()) + "Vellacords").c_str()));
    case 144:
    {
        const std::string r = Variants(p + "readme.pdf", false);
        return Exists(r) ? r : Variants(p + "readme.rtf", false);
    }
    case 145:
        return FirstExisting({p + "3rdPartyInfo/Qt/LICENSE_LGPLv3.txt", p + "Qt_Information_Readme/LICENSE_LGPLv3.txt",
                              p + "license_qt_lgpl.txt"});
    case 146: return Splash();
    case 147:
    {
        const std::string r = Normalise(Path(120) + "share_upload.png");
        return Exists(r) ? r : Splash();
    }
    case 148:
    {
        commonTail = true;
        const std::string r = C(1, "Customize/");
        return IsFolder(r) ? r : ContentBase();
    }
    case 149:
    {
        const std::string r = FolderSetting("VSTPresetsDirectory");
        return r.empty() ? Path(80) + "VSTPresets/" : r;
    }
    case 150: return Path(46) + "FFmpeg_x64/ffmpeg.exe";
    case 151: return p + "PluginSdkLicence.txt";
    case 152:
        return FirstExisting({p + "3rdPartyInfo/Qt/HOW_TO_BUILD_QT5.txt",
                              p + "Qt_Information_Readme/HOW_TO_BUILD_QT5.txt", p + "HOW_TO_BUILD_QT5.txt"});
    case 153: return p + "_Version_specific/_Halmora/";
    case 154: return p + "_Version_specific/_Content_Halmora/";
    case 155: return p + "_Version_specific/_Content_HalmoraStudio/";
    default: return {};
    }
}
} // namespace halmora::osal::pathtable

namespace halmora::osal
{
std::string MakeProgramFolder(const std::string& folder)
{
    if (folder.empty())
        return std::strerror(ENOENT);
    std::error_code ec;
    const fs::path path(folder);
    if (fs::is_directory(path, ec))
        return {};
    // A file standing where a folder belongs is named: "Not a directory" alone says too little.
    for (fs::path part = path; !part.empty() && part != part.root_path(); part = part.parent_path())
    {
        std::error_code probe;
        if (fs::exists(part, probe) && !fs::is_directory(part, probe))
            return part.string() + " is a file";
        if (part == part.parent_path())
            break;
    }
    fs::create_directories(path, ec);
    if (fs::is_directory(path))
        return {};
    return ec ? ec.message() : std::string(std::strerror(ENOTDIR));
}

std::vector<std::string> MakeProgramFolders()
{
    std::vector<std::string> failed;
    char log[MAX_PATH];
    GetProgramPath(58, log, MAX_PATH);
    const std::string logFile = log;
    const size_t slash = logFile.rfind('/');
    std::vector<std::string> folders = {pathtable::Path(69), pathtable::Path(82), pathtable::Path(83), pathtable::Path(84)};
    if (slash != std::string::npos)
        folders.push_back(logFile.substr(0, slash + 1));
    for (const std::string& folder : folders)
        if (const std::string why = MakeProgramFolder(folder); !why.empty())
            failed.push_back(folder + ": " + why);
    return failed;
}
} // namespace halmora::osal

void GetProgramPath(unsigned id, char* buffer, int32_t size, ProjektInfo* project, const char* folder, int32_t user,
                    int32_t remote)
{
    using namespace halmora::osal::pathtable;
    if (!buffer) return;
    std::string result;
    if (id <= 45)
    {
        std::string setting;
        if (id == 17 || id == 18) setting = AudioFolderCreated();
        else if (const char* key = WorkingFolderKey(id)) setting = FolderSetting(key);
        result = WorkingFolder(id, setting, project, folder, false);
    }
    else
    {
        bool commonTail = false;
        result = FixedPath(id, size, user, remote, commonTail);
        if (commonTail) result = WorkingFolder(id, result, project, folder, true);
        else if (result.empty() && folder) result = folder;
    }
    StrCopyBounded(buffer, result.c_str(), MAX_PATH);
}

const char* GetProgramPathStatic(unsigned id, ProjektInfo* project, const char* folder, int32_t user, int32_t remote)
{
    static char s_result[MAX_PATH];
    GetProgramPath(id, s_result, MAX_PATH, project, folder, user, remote);
    return s_result;
}
