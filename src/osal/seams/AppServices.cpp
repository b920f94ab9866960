// The pending stand-ins of AppServices, the table of the application object and main frame: each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "osal/seams/AppServices.h"

#include "osal/PathUtils.h"

#include "platform/base/Pending.h"

#include <cstring>


namespace halmora::seams
{
namespace
{
constinit ServiceTable<AppServices> g_appServices{AppServices{
    .mainFrameWindow = []() -> HWND
    {
        HALMORA_PENDING("GetMainFrameHwnd");
        return {};
    },
    .hideSplashWindow = []() { HALMORA_PENDING("HideSplashWindow"); },
    .isFeatureEnabled = [](int32_t feature) -> bool
    {
        HALMORA_PENDING("IsFeatureEnabled");
        return feature == 42; // the ISRC field of broadcast waves is on by default, the others off
    },
    .appStateFlag = [](int32_t) -> bool
    {
        HALMORA_PENDING("GetAppStateFlag");
        return false;
    },
    .programOptions = []() -> DWORD
    {
        HALMORA_PENDING("ProgramOptionWord");
        return 0;
    },
    .flags6 = []() -> DWORD
    {
        HALMORA_PENDING("Flags6");
        return 0;
    },
    .setTestHostMode = [](bool) -> bool
    {
        HALMORA_PENDING("SetTestHostMode");
        return false;
    },
    .programDpi = []() -> int32_t
    {
        HALMORA_PENDING("ProgramDpi");
        return 96;
    },
    .isJapaneseUI = []() -> bool
    {
        HALMORA_PENDING("IsJapaneseUI");
        return false;
    },
    .isGermanUI = []() -> bool
    {
        HALMORA_PENDING("IsGermanUserLanguage");
        return false;
    },
    .overviewBuildingDeferred = []() -> bool
    {
        HALMORA_PENDING("OverviewBuildingDeferred");
        return false;
    },
    .releaseMainFrameCurves = []() { HALMORA_PENDING("ReleaseMainFrameCurves"); },
    .clampTrackViewRanges = [](ProjektInfo*) { HALMORA_PENDING("ClampTrackViewRanges"); },
    .folderSetting = [](const char*) -> std::string
    {
        HALMORA_PENDING("FolderSettings");
        return {};
    },
    .configValue = [](const char*, const char*, std::string&) -> bool
    {
        HALMORA_PENDING("GetConfigValue");
        return false;
    },
    .freeDiskSpace = [](const char* path) -> int64_t
    {
        HALMORA_PENDING("GetDiskFreeSpaceCached");
        return FileSystemFreeBytes(path);
    },
    .browseForFolder = [](UINT, const char*, const char*, std::string&) -> bool
    {
        HALMORA_PENDING("BrowseForFolderDialog");
        return false;
    },
    .recordUsageEvent = [](const char*) { HALMORA_PENDING("RecordUsageEvent"); },
    .getIniInt = [](const char*, const char*, int32_t fallback) -> int32_t
    {
        HALMORA_PENDING("CTav4App::GetIniInt");
        return fallback;
    },
    .setIniInt = [](const char*, const char*, int32_t) { HALMORA_PENDING("CTav4App::WriteIniInt"); },
    .getIniString = [](const char*, const char*, char* out, int32_t size)
    {
        HALMORA_PENDING("CTav4App::GetIniString");
        if (out && size > 0)
            out[0] = 0;
    },
    .setIniString = [](const char*, const char*, const char*) { HALMORA_PENDING("CTav4App::WriteIniString"); },
    .setOptionWord = [](const char*, int32_t) { HALMORA_PENDING("Option words of the settings (write)"); },
    .installationId = []() -> std::string
    {
        HALMORA_PENDING("Installation identification");
        return {};
    },
    .r64mWriterId = [](BYTE id[16])
    {
        HALMORA_PENDING("GetR64mWriterId");
        static constexpr BYTE kProgramId[16] = {'H', 'a', 'l', 'm', 'o', 'r', 'a', ' ', 'r', '6', '4', 'm', 0, 0, 0, 1};
        std::memcpy(id, kProgramId, 16);
    },
    .batchAnyFormat = []() -> bool
    {
        HALMORA_PENDING("Batch any-format flag");
        return false;
    },
    .defaultObjectColour = [](int32_t which) -> DWORD
    {
        HALMORA_PENDING("DefaultObjectSettings");
        return which == 2 ? kDefaultObjectColour2 : kDefaultObjectColour1;
    },
    .defaultStretchMode = []() -> int32_t
    {
        HALMORA_PENDING("DefaultObjectStretchMode");
        return 1;
    },
    .hqResamplingFlags = []() -> int32_t
    {
        HALMORA_PENDING("DefaultObjectStateWords");
        return 5;
    },
    .autoFadesOn = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("DefaultObjectAutoFades");
        return false;
    },
    .rateAdoption = []() -> bool
    {
        HALMORA_PENDING("DefaultObjectRateAdoption");
        return false;
    },
    .alternateDisplay = []() -> bool
    {
        HALMORA_PENDING("AlternateDisplay");
        return false;
    },
    .objectDisplayBit7 = []() -> bool
    {
        HALMORA_PENDING("DefaultObjectDisplayOption");
        return false;
    },
    .showProjekt = [](ProjektInfo*) { HALMORA_PENDING("ShowProjekt"); },
    .docViewWindowFor = [](ProjektInfo*) -> HWND
    {
        HALMORA_PENDING("GetDocViewWindowFor");
        return {};
    },
    .undoGroupDepth = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("CUndoGroupGuard");
        return 0;
    },
    .beginUndoGroup = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("CUndoGroupGuard::Open"); },
    .endUndoGroup = [](ProjektInfo*, bool) { HALMORA_PENDING("CUndoGroupGuard::Close"); },
    .flushPendingUndo = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("FlushPendingUndo");
        return false;
    },
    .pleaseWait = [](bool) { HALMORA_PENDING("CPleaseWait"); },
    .abortWindow = [](bool) { HALMORA_PENDING("CAbortWindow"); },
    .abortProgress = [](const char*, int32_t, int32_t) { HALMORA_PENDING("CAbortWindow::SetProgress"); },
    .abortButtonClicked = []() -> bool
    {
        HALMORA_PENDING("CAbortWindow::IsClicked");
        return false;
    },
    .isForegroundProcess = []() -> bool
    {
        HALMORA_PENDING("IsForegroundProcess");
        return false;
    },
    .escapePressed = []() -> bool
    {
        HALMORA_PENDING("GetAsyncKeyState(VK_ESCAPE)");
        return false;
    },
    .beginStatusProgress = [](int64_t, int64_t, const char*) { HALMORA_PENDING("BeginStatusProgress"); },
    .setStatusProgress = [](int64_t, bool) { HALMORA_PENDING("SetStatusProgress"); },
    .closeStatusProgress = []() { HALMORA_PENDING("CloseStatusProgress"); },
    .cancelWindow = []() -> HWND
    {
        HALMORA_PENDING("the registered cancel window");
        return nullptr;
    },
    .takeDispatchAllRequest = []() -> bool
    {
        HALMORA_PENDING("DispatchAllRequest");
        return false;
    },
    .uiFontName = [](uint32_t, char* buffer, int32_t size)
    {
        HALMORA_PENDING("GetUIFontName");
        if (buffer != nullptr && size > 0)
            buffer[0] = '\0';
    },
    .uiCharset = []() -> BYTE
    {
        HALMORA_PENDING("GetUICharset");
        return 1;
    },
    .uiFontQuality = []() -> BYTE
    {
        HALMORA_PENDING("GetUIFontQuality");
        return 5;
    },
    .createProgramListeners = []() -> CGeneralProgramListenerAccu*
    {
        HALMORA_PENDING("CGeneralProgramListenerAccu");
        return nullptr;
    },
    .initDisplayDefaults = []() -> int32_t
    {
        HALMORA_PENDING("InitDisplayDefaults");
        return 1;
    },
    .clearSettingsChangedWarning = []() { HALMORA_PENDING("ClearSettingsChangedWarning"); },
    .statusPaneText = [](int32_t, const char*, uint32_t) { HALMORA_PENDING("StatusBarText"); },
    .workProgressBegin = [](const char*, int64_t) { HALMORA_PENDING("StatusBarProgress"); },
    .workProgressStep = [](int64_t) { HALMORA_PENDING("StatusBarProgress"); },
    .workProgressEnd = []() { HALMORA_PENDING("StatusBarProgress"); },
    .addToRecentFiles = [](const char*) { HALMORA_PENDING("CTav4App::AddToRecentFileList"); },
    .checkProjectStructure = [](const ProjektInfo*, DWORD) { HALMORA_PENDING("ShowProjectStructureCheck"); },
    .askMarkerName = [](ProjektInfo*, int32_t, char*, int32_t) -> bool
    {
        HALMORA_PENDING("CCursorName");
        return false;
    },
    .askMarkerNumberAndText = [](ProjektInfo*, int32_t*, char*, int32_t) -> bool
    {
        HALMORA_PENDING("CMarkerNumberName");
        return false;
    },
    .askTimePosition = [](ProjektInfo*, const char*, int64_t*) -> bool
    {
        HALMORA_PENDING("CUniTimeInput");
        return false;
    },
    .isStepToolbarMusical = []() -> bool
    {
        HALMORA_PENDING("IsStepToolbarMusical");
        return false;
    },
    .setGlobalIndicator = [](ProjektInfo*, int32_t, bool) { HALMORA_PENDING("SetGlobalIndicator"); },
}};
const TableRegistration<AppServices> g_appRegistration{"AppServices"};
} // namespace

template <> ServiceTable<AppServices>& Storage<AppServices>()
{
    return g_appServices;
}
} // namespace halmora::seams
