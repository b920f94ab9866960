#include "gui/core/GuiUtils.h"
#include "gui/core/ControlBase.h"

#include "gui/core/CoreServices.h"

#include "osal/YqOSVersion.h"
#include "osal/YqPath.h"
#include "platform/kernel/Time.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <strings.h>
#include <unistd.h>
#include <utility>

namespace
{
struct ReaderEntry
{
    std::string path;
    std::unique_ptr<CYQIniFileReader> reader;
    int64_t lastUse = 0;
    int32_t pinned = 0;
};

struct TemplateRegistryEntry
{
    std::string fileName;
    std::string folder;
    std::shared_ptr<CYQControlTemplateCacheEntry> entry;
};

// The library-wide values; the objects exist while the utility object lives.
struct GuiLibraryState
{
    DWORD flags = 0;
    BYTE defaultCharSet = 0;
    std::unique_ptr<std::vector<ReaderEntry>> readerCache;
    uint32_t readerCacheLimit = 0;
    std::unique_ptr<std::vector<TemplateRegistryEntry>> templates;
    std::unique_ptr<CYQStringAndIntTable> names;
    CYQ_DIBList* bitmaps = nullptr;
    std::unique_ptr<CYQTimerObject> timers;
    int32_t dialogFontMode = 0;
    DWORD dialogFontSystemMask = 2;
    std::string dialogFontName = "Tahoma";
    int16_t dialogFontSize = 8;
    uint32_t firstCandidateControlId = 101;
    int32_t knobSetting = 1;
    std::function<std::unique_ptr<CYQControlTemplateCacheEntry>()> templateFactory;
};

GuiLibraryState& Gui()
{
    // Never destroyed by the C++ run time: ShutdownGUILibrary frees the objects while the
    // program still runs; readers must not save after the file layer has gone.
    static GuiLibraryState* state = new GuiLibraryState();
    return *state;
}

CYQGUIUtils* gGuiUtils = nullptr;

int64_t PerformanceNow()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}
} // namespace

int32_t DecimalValueOf(const char* text)
{
    const long long v = std::strtoll(text ? text : "", nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

int32_t ReadDecimalIntegers(const char* text, const char* asBlanks, int32_t* out, int32_t count)
{
    std::string s(text ? text : "");
    for (char& c : s)
        if (std::strchr(asBlanks, c))
            c = ' ';
    const char* p = s.c_str();
    int32_t n = 0;
    while (n < count)
    {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        if (end == p)
            break;
        out[n++] = static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
        p = end;
    }
    return n;
}

namespace
{
// The value of a key, or false when the key is missing or its value empty.
bool ReadSkinText(CYQIniFileReader* reader, const char* section, const char* key, char (&buffer)[512])
{
    buffer[0] = '\0';
    if (!reader || !section || !key)
        return false;
    reader->GetProfileString(section, key, "", buffer, sizeof buffer);
    return buffer[0] != '\0';
}

uint32_t CacheSize(const std::vector<ReaderEntry>& cache)
{
    uint64_t bytes = uint64_t{cache.capacity()} * sizeof(ReaderEntry);
    for (const ReaderEntry& e : cache)
        bytes += e.reader->GetMemoryUsage(false);
    return static_cast<uint32_t>(std::min<uint64_t>(bytes, 0xFFFFFFFEu));
}
} // namespace

// ---- the utility object ---------------------------------------------------------------------

CYQGUIUtils::CYQGUIUtils()
{
    m_programFolder = YqOSAL::YqPath(YqOSAL::YqPath::ExecutableFolder, nullptr).GetPathText();
    GuiLibraryState& g = Gui();
    if (!g.templates)
        g.templates = std::make_unique<std::vector<TemplateRegistryEntry>>();
    if (!g.readerCache)
    {
        g.readerCache = std::make_unique<std::vector<ReaderEntry>>();
        SetReaderCacheLimit(0x80000);
    }
    if (!g.names)
        g.names = std::make_unique<CYQStringAndIntTable>();
    if (!g.bitmaps)
        g.bitmaps = halmora::gui::Graphics().createBitmapList();
    try
    {
        g.timers = std::make_unique<CYQTimerObject>();
    }
    catch (const CYQTextException&)
    {
        // A registry exists already: it stays the one.
    }
}

CYQGUIUtils::~CYQGUIUtils()
{
    GuiLibraryState& g = Gui();
    if (g.bitmaps)
        halmora::gui::Graphics().destroyBitmapList(g.bitmaps);
    g.bitmaps = nullptr;
    g.names.reset();
    g.templates.reset();
    g.readerCache.reset();
    g.readerCacheLimit = 0;
    g.timers.reset();
    // Texts of files that no reader uses any more.
    IniFileCache::Instance().Clear();
}

CYQGUIUtils& GUIUtils()
{
    if (!gGuiUtils)
        gGuiUtils = new CYQGUIUtils();
    return *gGuiUtils;
}

void ShutdownGUILibrary()
{
    delete gGuiUtils;
    gGuiUtils = nullptr;
}

// ---- library set-up -------------------------------------------------------------------------

bool InitGUILibrary(const char* folder, const char* fileName, DWORD flags, BYTE defaultCharSet)
{
    GUIUtils();
    GuiLibraryState& g = Gui();
    g.flags = flags;
    g.defaultCharSet = defaultCharSet;
    const halmora::gui::ControlClassServices& controls = halmora::gui::ControlClasses();
    LOGFONTA font{};
    controls.getDefaultLogFont(&font);
    font.lfCharSet = defaultCharSet;
    controls.setDefaultLogFont(&font);
    // Version 6.0 is "newer than or equal to" the running system: an old system.
    if ((flags & 0x2) && YqOSAL::YqOSVersionInfoWindows(9).IsNewerThan(YqOSAL::YqOSVersionInfoWindows()))
        controls.setOldSystemSwitch(1);
    // Controls scale their designed positions to the display's resolution.
    SetControlBaseDpi(halmora::gdi::ScreenDpi(), halmora::gdi::ScreenDpi());

    const std::string path = std::string(folder ? folder : "") + (fileName ? fileName : "");
    if (path.empty())
        return true;
    CYQIniFileReader settings;
    if (access(path.c_str(), F_OK) != 0 || !settings.Open(path.c_str()))
        return false;
    char buffer[260];
    if (settings.GetProfileString("library", "forcefont", "", buffer, sizeof buffer) > 0)
    {
        g.dialogFontMode = DecimalValueOf(buffer);
        if (settings.GetProfileString("library", "asianfont", "", buffer, sizeof buffer) > 0)
            SetDialogFont(buffer, static_cast<int16_t>(settings.GetProfileInt("library", "asianfontsize", 8)));
    }
    SetJoystickUse(settings.GetProfileInt("library", "useJoystick", 0) == 1);
    return true;
}

DWORD GetLibraryFlags()
{
    return Gui().flags;
}

BYTE GetLibraryDefaultCharSet()
{
    return Gui().defaultCharSet;
}

bool SetJoystickUse(bool use)
{
    DWORD& flags = Gui().flags;
    const bool previous = (flags & YQGUI_LIBFLAG_JOYSTICK) != 0;
    flags = use ? (flags | YQGUI_LIBFLAG_JOYSTICK) : (flags & ~YQGUI_LIBFLAG_JOYSTICK);
    return previous;
}

CYQTimerObject* GetTimerObject()
{
    return Gui().timers.get();
}

CYQStringAndIntTable* GetStringAndIntTable()
{
    return Gui().names.get();
}

CYQ_DIBList* GetDIBList()
{
    return Gui().bitmaps;
}

void SetKnobSetting(int32_t value)
{
    Gui().knobSetting = value;
}

int32_t GetKnobSetting()
{
    return Gui().knobSetting;
}

void SetFirstCandidateControlId(uint32_t id)
{
    Gui().firstCandidateControlId = id;
}

uint32_t GetFirstCandidateControlId()
{
    return Gui().firstCandidateControlId;
}

// ---- dialog font --------------------------------------------------------------------------------

int32_t SetDialogFontMode(int32_t mode)
{
    return std::exchange(Gui().dialogFontMode, mode);
}

int32_t GetDialogFontMode()
{
    return Gui().dialogFontMode;
}

void SetDialogFont(const char* face, int16_t size)
{
    Gui().dialogFontName = face ? face : "";
    Gui().dialogFontSize = size;
}

std::string GetDialogFontName()
{
    return Gui().dialogFontName;
}

int16_t GetDialogFontSize()
{
    return Gui().dialogFontSize;
}

int32_t GetSystemLanguageKind()
{
    // The language of the user's locale ("ja_JP.UTF-8" and the like).
    const char* locale = std::getenv("LC_ALL");
    if (!locale || !*locale)
        locale = std::getenv("LC_MESSAGES");
    if (!locale || !*locale)
        locale = std::getenv("LANG");
    const std::string language = locale ? std::string(locale).substr(0, 2) : std::string();
    return (language == "zh" || language == "ja" || language == "ko") ? 2 : 1;
}

// ---- reader cache ------------------------------------------------------------------------------

CYQIniFileReader* GetIniReader(const char* path, bool reload)
{
    GuiLibraryState& g = Gui();
    if (!g.readerCache || !path || !*path)
        return nullptr;
    std::vector<ReaderEntry>& cache = *g.readerCache;
    auto it = std::find_if(cache.begin(), cache.end(),
                           [&](const ReaderEntry& e) { return strcasecmp(e.path.c_str(), path) == 0; });
    if (it != cache.end())
    {
        if (!reload)
        {
            it->lastUse = PerformanceNow();
            return it->reader.get();
        }
        IniFileCache::Remove(it->reader->GetFilePath());
        cache.erase(it);
    }
    if (access(path, F_OK) != 0)
        return nullptr;
    auto reader = std::make_unique<CYQIniFileReader>();
    if (!reader->Open(path))
        return nullptr;
    if (g.readerCacheLimit < CacheSize(cache))
        TrimReaderCache(static_cast<uint32_t>(uint64_t{g.readerCacheLimit} * 8 / 10));
    cache.push_back(ReaderEntry{path, std::move(reader), PerformanceNow(), 0});
    return cache.back().reader.get();
}

bool SetReaderPinned(const CYQIniFileReader* reader, bool pinned)
{
    GuiLibraryState& g = Gui();
    if (!g.readerCache || !reader)
        return false;
    for (ReaderEntry& e : *g.readerCache)
        if (e.reader.get() == reader)
        {
            e.pinned = pinned ? 1 : 0;
            return true;
        }
    return false;
}

uint32_t GetReaderCacheSize()
{
    GuiLibraryState& g = Gui();
    return g.readerCache ? CacheSize(*g.readerCache) : 0xFFFFFFFFu;
}

bool TrimReaderCache(uint32_t target)
{
    GuiLibraryState& g = Gui();
    if (!g.readerCache || g.readerCache->size() < 2)
        return false;
    std::vector<ReaderEntry>& cache = *g.readerCache;
    const uint32_t size = CacheSize(cache);
    if (target >= size)
        return false;
    std::vector<ReaderEntry> sorted = std::move(cache);
    cache.clear();
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ReaderEntry& a, const ReaderEntry& b) { return a.lastUse < b.lastUse; });
    uint64_t freed = 0;
    std::vector<ReaderEntry> kept;
    kept.reserve(sorted.size());
    for (ReaderEntry& e : sorted)
    {
        if (size - freed > target && !e.pinned)
        {
            freed += e.reader->GetMemoryUsage(false);
            continue; // the reader goes with the entry
        }
        kept.push_back(std::move(e));
    }
    cache = std::move(kept);
    return true;
}

bool SetReaderCacheLimit(uint32_t bytes)
{
    if (bytes < 0x80000)
        return false;
    GuiLibraryState& g = Gui();
    if (bytes > GetReaderCacheSize() || !g.readerCache)
    {
        g.readerCacheLimit = bytes;
        return true;
    }
    return TrimReaderCache(static_cast<uint32_t>(uint64_t{bytes} * 8 / 10));
}

uint32_t GetReaderCacheLimit()
{
    return Gui().readerCacheLimit;
}

// ---- template registry -----------------------------------------------------------------------

std::shared_ptr<CYQControlTemplateCacheEntry> GetTemplateFile(const char* folder, const char* fileName, bool create,
                                                              const std::vector<std::string>& searchFolders)
{
    GuiLibraryState& g = Gui();
    if (!g.templates || !folder || !fileName)
        return {};
    for (const TemplateRegistryEntry& e : *g.templates)
        if (strcasecmp(e.fileName.c_str(), fileName) == 0 && strcasecmp(e.folder.c_str(), folder) == 0)
            return e.entry;
    if (!create)
        return {};
    std::unique_ptr<CYQControlTemplateCacheEntry> fresh =
        g.templateFactory ? g.templateFactory() : std::make_unique<CYQControlTemplateCacheEntry>();
    if (!fresh)
        return {};
    fresh->m_searchFolders = searchFolders;
    if (!fresh->Load(folder, fileName))
        return {};
    std::shared_ptr<CYQControlTemplateCacheEntry> shared(std::move(fresh));
    g.templates->push_back(TemplateRegistryEntry{fileName, folder, shared});
    return shared;
}

bool PurgeTemplateFiles()
{
    GuiLibraryState& g = Gui();
    if (!g.templates)
        return false;
    std::erase_if(*g.templates, [](const TemplateRegistryEntry& e) { return e.entry.use_count() == 1; });
    return true;
}

size_t GetTemplateFileCount()
{
    GuiLibraryState& g = Gui();
    return g.templates ? g.templates->size() : 0;
}

namespace halmora::gui
{
void SetTemplateEntryFactory(std::function<std::unique_ptr<CYQControlTemplateCacheEntry>()> factory)
{
    Gui().templateFactory = std::move(factory);
}
} // namespace halmora::gui

// ---- skin files --------------------------------------------------------------------------------

std::string ResolveSkinFile(const char* folder, const char* fileName, const std::vector<std::string>& searchFolders)
{
    auto candidate = [&](const std::string& dir) {
        YqOSAL::YqString text(dir.c_str());
        YqOSAL::AddTrailingBackslash(text);
        YqOSAL::YqPath path(text);
        path.SetFileName(fileName ? fileName : "");
        path.Canonicalize();
        return std::string(path.GetPathText());
    };
    std::string path = candidate(folder ? folder : "");
    if (access(path.c_str(), F_OK) == 0)
        return path;
    for (const std::string& dir : searchFolders)
    {
        path = candidate(dir);
        if (access(path.c_str(), F_OK) == 0)
            return path;
    }
    return path;
}

// ---- skin values ---------------------------------------------------------------------------------

int32_t ReadIntValue(CYQIniFileReader* reader, const char* section, const char* key, int32_t def)
{
    char text[512];
    return ReadSkinText(reader, section, key, text) ? DecimalValueOf(text) : def;
}

DWORD ParseNames(const char* text, DWORD def)
{
    const CYQStringAndIntTable* names = GetStringAndIntTable();
    if (!names)
        return def;
    int32_t value = 0;
    names->ParseNameText(text, &value);
    return static_cast<DWORD>(value);
}

DWORD ReadNamesValue(CYQIniFileReader* reader, const char* section, const char* key, DWORD def)
{
    char text[512];
    return ReadSkinText(reader, section, key, text) ? ParseNames(text, def) : def;
}

DWORD ReadOptionsValue(CYQIniFileReader* reader, const char* section, const char* optionsKey, const char* addKey,
                       const char* removeKey, DWORD def)
{
    if (!GetStringAndIntTable())
        return def;
    DWORD result = def;
    char text[512];
    if (ReadSkinText(reader, section, optionsKey, text))
        result = ParseNames(text, def);
    if (ReadSkinText(reader, section, addKey, text))
        result |= ParseNames(text, 0);
    if (ReadSkinText(reader, section, removeKey, text))
        result &= ~ParseNames(text, 0);
    return result;
}

COLORREF ParseColor(const char* text)
{
    int32_t rgb[3] = {};
    ReadDecimalIntegers(text, ",", rgb, 3);
    return RGB(static_cast<BYTE>(rgb[0] & 0xFF), static_cast<BYTE>(rgb[1] & 0xFF), static_cast<BYTE>(rgb[2] & 0xFF));
}

COLORREF ReadColorValue(CYQIniFileReader* reader, const char* section, const char* key, COLORREF def)
{
    char text[512];
    return ReadSkinText(reader, section, key, text) ? ParseColor(text) : def;
}

void ParseRect(const char* text, RECT* out)
{
    if (!out)
        return;
    int32_t v[4] = {};
    ReadDecimalIntegers(text, ",", v, 4);
    *out = RECT{v[0], v[1], v[2], v[3]};
}

bool ReadRectValue(CYQIniFileReader* reader, const char* section, const char* key, RECT* out, const RECT& def)
{
    if (!out)
        return false;
    char text[512];
    if (!ReadSkinText(reader, section, key, text))
    {
        *out = def;
        return false;
    }
    ParseRect(text, out);
    return true;
}

bool ReadPointValue(CYQIniFileReader* reader, const char* section, const char* key, POINT* out, const POINT& def)
{
    if (!out)
        return false;
    char text[512];
    if (!ReadSkinText(reader, section, key, text))
    {
        *out = def;
        return false;
    }
    RECT r{};
    ParseRect(text, &r);
    *out = POINT{r.left, r.top};
    return true;
}

int32_t ParsePointList(const char* text, std::vector<PointListRecord>& out)
{
    out.clear();
    std::vector<int32_t> values(text ? std::strlen(text) / 2 + 1 : 0);
    const int32_t n = ReadDecimalIntegers(text, ",;()", values.data(), static_cast<int32_t>(values.size()));
    for (int32_t i = 0; i + 4 <= n; i += 4)
    {
        PointListRecord r;
        std::copy(values.begin() + i, values.begin() + i + 4, r.values);
        out.push_back(r);
    }
    return static_cast<int32_t>(out.size());
}

// ---- fonts -----------------------------------------------------------------------------------------

bool IsFontFaceUsable(const char* face)
{
    const halmora::gui::FontLibraryServices& fonts = halmora::gui::FontLibrary();
    return !(fonts.isCorporateFont(face) && !fonts.isCorporateFontAvailable());
}
