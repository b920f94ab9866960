// The pending stand-ins of AppServices, the table of the application object and main frame: each logs its
// name once and answers what its callers rely on until the owner installs its function.
#include "osal/seams/AppServices.h"

#include "platform/base/Pending.h"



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
    .programDpi = []() -> int32_t
    {
        HALMORA_PENDING("ProgramDpi");
        return 96;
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
    .browseForFolder = [](UINT, const char*, const char*, std::string&) -> bool
    {
        HALMORA_PENDING("BrowseForFolderDialog");
        return false;
    },
    .installationId = []() -> std::string
    {
        HALMORA_PENDING("Installation identification");
        return {};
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
