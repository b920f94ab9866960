// What the data model's small support routines (project identity, names, path helpers, stored
// ranges, the four-button request, keyboard queries, display defaults) need of subsystems that
// live above it: the main frame, arranger, docking manager, mixer, playback and recording
// state, audio readers, skins and the drawing layer. Each member has a neutral default
// (nothing to show, nothing running, nothing found) until its owner installs the real one at
// start-up, or a test installs a probe.
//
// Threads: installed once before other threads run; read without a lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct RangeInfo;
class AudioReader;

namespace halmora::model
{
struct SupportServices
{
    // ---- main frame ------------------------------------------------------------------
    void (*hideSplashWindow)();                 // default nothing
    void (*releaseMouseCapture)();              // default nothing
    HWND (*mainFrameWindow)();                  // default null
    // Whether a window of this program is the foreground window. Default: the sample
    // store's seam (false until the window layer answers).
    bool (*isForegroundProcess)();
    // Bit 13 of the program's option word: new objects take the default colours.
    DWORD (*programOptions)();                  // default 0

    // ---- arranger, docking and mixer ---------------------------------------------------
    // The zoom-mode key (setting "ToggleKeyForZoomMode") is held in the arranger.
    bool (*zoomKeyHeldInArranger)();            // default false
    // Brings the document's docked window to the front; with focus also gives the keyboard
    // focus to the view's drawing window. Default nothing.
    void (*bringDocumentToFront)(ProjektInfo* projekt, bool focus);
    void (*refreshProjectMixer)(ProjektInfo* projekt); // default nothing
    // Installs a new marked range, redrawing only what changed. Default: copies the new
    // range into `range`.
    void (*updateRangeDisplay)(ProjektInfo* projekt, RangeInfo* range, const RangeInfo* newRange, int32_t flags);
    // Restarts playback at the new range when this project plays. Default nothing.
    void (*relocatePlayback)(ProjektInfo* projekt, int32_t mode, DWORD flags);
    // Clears the project's insert template (wave views). Default: pi_InsertTemplate = null.
    void (*clearInsertTemplate)(ProjektInfo* projekt);
    // The manual declicker window is visible. Default false.
    bool (*isDeclickerVisible)();

    // ---- edit operations ---------------------------------------------------------------
    // Copies the whole sample data of one channel of a wave project into another (progress
    // text 21303 "Cutting"). Default nothing.
    void (*copyChannelData)(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target);
    // Replaces the target track's objects by copies of the source track's objects between
    // start and end. Default nothing.
    void (*copyTrackObjects)(ProjektInfo* projekt, SampleInfo* source, SampleInfo* target, int64_t start,
                             int64_t end);

    // ---- engine ------------------------------------------------------------------------
    bool (*isRecording)();                      // default: the sample store's seam
    // The program's arrays of 128 audio-out units and 256 record units (base and size in
    // bytes of one unit). Default: none.
    const void* (*audioOutUnits)(size_t* unitSize);
    const void* (*recordUnits)(size_t* unitSize);

    // ---- audio readers -------------------------------------------------------------------
    // The format flags of a reader (0x40: the right channel comes from a second file).
    DWORD (*readerFormatFlags)(const AudioReader* reader); // default 0
    // The bit resolution of a track's samples. Default: the track's si_Bits.
    int32_t (*sampleBitResolution)(const SampleInfo* track);

    // ---- skins and drawing -------------------------------------------------------------
    // The colour file of the current skin for a variant; empty when the skin has none.
    // Default: none.
    bool (*skinColourFile)(int32_t variant, char* path, int32_t capacity);
    // The width in pixels of a text in a window's font (the variable-pitch stock font when
    // the window has none), and the window's client width. Default: 8 pixels a character
    // and a client width of 0.
    int32_t (*measureTextWidth)(HWND window, const char* text);
    int32_t (*clientWidth)(HWND window);
    // The width of a text in a font of the system: kFontVariableStock (the variable-pitch stock
    // font) or kFontSystem (the system font, used for a Japanese user interface). Default: 8
    // pixels a character.
    int32_t (*measureTextInFont)(int32_t font, const char* text);
    // A system metric (SM_CXEDGE 45, SM_CXVSCROLL 2). Default: the window layer's values, 2
    // and 17.
    int32_t (*systemMetric)(int32_t index);
    int32_t (*programDpi)();                    // default 96
    bool (*isJapaneseUI)();                     // default false
};
constexpr int32_t kFontVariableStock = 0;
constexpr int32_t kFontSystem = 1;

const SupportServices& Support();
// Installs new services (a null member keeps its default) and returns the previous set.
SupportServices InstallSupportServices(const SupportServices& services);
SupportServices DefaultSupportServices();
} // namespace halmora::model
