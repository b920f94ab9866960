// What the platform layer, the data model and the engine ask of the application object and its
// main frame: the main window and its status bar, the default object settings, the documents'
// windows, settings folders and the wait and abort windows. Program switches and states are
// model/base/ProgramState.h, settings model/base/Settings.h, undo groups
// model/projects/UndoGroup.h.
// The application installs its functions at start-up (app/EngineWiring); until then each slot is a
// pending stand-in. Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;
class CGeneralProgramListenerAccu;

namespace halmora::seams
{
// The default object colours (DefaultObjectSettings); 1 and 2 are also the placeholders that
// callers replace by the defaults.
constexpr DWORD kDefaultObjectColour1 = 0x804000;
constexpr DWORD kDefaultObjectColour2 = 0xC0C0C0;
// Bit 13 of the program's option word (Settings().oldRecordMode()): new objects always take
// the default colours.
constexpr DWORD kProgramOptionDefaultColours = 1u << 13;

struct AppServices
{
    // ---- main frame and program state -----------------------------------------------------------
    // The main frame's window, or null before it exists.
    HWND (*mainFrameWindow)();
    // Hides the splash window (main thread).
    void (*hideSplashWindow)();
    // The program DPI (text widths scale by it over 96).
    int32_t (*programDpi)();
    // Overview building is deferred program-wide (imports).
    bool (*overviewBuildingDeferred)();
    // Gives back the points of the main frame's curve table (exit).
    void (*releaseMainFrameCurves)();
    // Clamps every track's pane view ranges to the project length.
    void (*clampTrackViewRanges)(ProjektInfo* projekt);

    // ---- settings and folders -------------------------------------------------------------------
    // A folder setting of section "Paths"; empty when not set.
    std::string (*folderSetting)(const char* key);
    // A value of the language configuration file; false when it has none.
    bool (*configValue)(const char* section, const char* key, std::string& value);
    // Lets the user pick a folder; false when cancelled.
    bool (*browseForFolder)(UINT titleId, const char* caption, const char* startFolder, std::string& chosen);
    // The installation's identification text (the USID serial of broadcast waves takes its last
    // nine characters).
    std::string (*installationId)();
    // The batch processor runs with "any format": files of unknown extensions try the MPEG reader.
    bool (*batchAnyFormat)();

    // ---- default object settings ----------------------------------------------------------------
    // The default object colour 1 or 2.
    DWORD (*defaultObjectColour)(int32_t which);
    // The default stretch mode of new objects.
    int32_t (*defaultStretchMode)();
    // The state words of high-quality resampling.
    int32_t (*hqResamplingFlags)();
    // The project's automatic-fades switch.
    bool (*autoFadesOn)(ProjektInfo* zez);
    // State bit 30: inserted projects adopt the project rate.
    bool (*rateAdoption)();
    // The alternate display is active.
    bool (*alternateDisplay)();
    // The program option that gives new objects display bit 7.
    bool (*objectDisplayBit7)();

    // ---- documents and projects ------------------------------------------------------------------
    // Opens a document window for a project that has none.
    void (*showProjekt)(ProjektInfo* projekt);
    // The drawing window of the project's view, or null.
    HWND (*docViewWindowFor)(ProjektInfo* projekt);

    // ---- wait, abort and status-bar progress ----------------------------------------------------
    // Shows or hides the please-wait window.
    void (*pleaseWait)(bool show);
    // Opens or closes the modeless abort window.
    void (*abortWindow)(bool open);
    // The abort window's text line and fraction.
    void (*abortProgress)(const char* fileName, int32_t done, int32_t count);
    // The abort button is being clicked (the cancellation check).
    bool (*abortButtonClicked)();
    // A window of this program is the active one: long work only listens for Escape then.
    // Any thread.
    bool (*isForegroundProcess)();
    // Starts the status bar's progress from .. to with a text.
    void (*beginStatusProgress)(int64_t from, int64_t to, const char* text);
    // Advances the status bar's progress.
    void (*setStatusProgress)(int64_t value, bool pumpMessages);
    // Ends the status bar's progress.
    void (*closeStatusProgress)();
    // The registered cancel window (the modeless abort window while it is up), or null.
    HWND (*cancelWindow)();
    // A request to dispatch every pending message at the next pumping; taking it clears it.
    bool (*takeDispatchAllRequest)();

    // ---- user-interface fonts -------------------------------------------------------------------
    // The face of interface text for the style flags (4 bold, 2 regular), cut to the buffer.
    void (*uiFontName)(uint32_t style, char* buffer, int32_t size);

    // ---- the data model's start -----------------------------------------------------------------
    // The program-wide listener list (the store keeps it); null: none.
    CGeneralProgramListenerAccu* (*createProgramListeners)();
    // The remaining display defaults; their result is the result of the data model's start.
    int32_t (*initDisplayDefaults)();

    // ---- the device layer's reports ---------------------------------------------------------
    // Clears the "settings changed" warning flag of the periodic rate/buffer check.
    void (*clearSettingsChangedWarning)();
    // Any thread: a text for a pane of the status bar (0 notes, 1 running state, 2 statistics)
    // with its display flags; the main frame copies it and shows it on the main thread.
    void (*statusPaneText)(int32_t pane, const char* text, uint32_t flags);
    // Any thread: a progress of long device work (disk moves, the overview builder, the record
    // cache) that begins with a text and a total, moves to a value and ends; shown by the main
    // thread.
    void (*workProgressBegin)(const char* text, int64_t total);
    void (*workProgressStep)(int64_t done);
    void (*workProgressEnd)();

    // ---- documents: recent files and the structure check ----------------------------------------
    // Puts a file on top of the program's recent-file list (kept in the program profile).
    void (*addToRecentFiles)(const char* path);
    // The consistency check of the project records after loading (flags 7; bit 4 runs it even when
    // the last check was under a second ago).
    void (*checkProjectStructure)(const ProjektInfo* projekt, DWORD flags);
    // ---- the arranger's questions and indicators ------------------------------------------------
    // Asks for a marker name (title text id, proposal in name); false when cancelled.
    bool (*askMarkerName)(ProjektInfo* projekt, int32_t titleId, char* name, int32_t size);
    // Asks for a marker number and a text suffix; false when cancelled.
    bool (*askMarkerNumberAndText)(ProjektInfo* projekt, int32_t* number, char* text, int32_t size);
    // Asks for a time position (title text, position in and out); false when cancelled.
    bool (*askTimePosition)(ProjektInfo* projekt, const char* title, int64_t* position);
    // The step toolbar shows bars and beats.
    bool (*isStepToolbarMusical)();
    // The global indicators of the draw mode: 5 mute active, 6 solo active.
    void (*setGlobalIndicator)(ProjektInfo* projekt, int32_t item, bool lit);
};

template <> ServiceTable<AppServices>& Storage<AppServices>();
inline const AppServices& App()
{
    return Storage<AppServices>().Get();
}
} // namespace halmora::seams
