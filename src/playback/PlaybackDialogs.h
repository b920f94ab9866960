// The models of the playback engine's dialogs (the windows come with the dialog framework):
// the dither options page, the Play dialog's varispeed part, the playback capabilities of a
// wave-out device, and the rule whether the view follows the play position. Each model talks
// to its window through a small view interface of control ids and texts.
//
// Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora
{
// The controls of a dialog as the models use them.
class DialogView
{
public:
    virtual ~DialogView() = default;
    virtual void SetText(int32_t id, const std::string& text) = 0;
    virtual std::string Text(int32_t id) = 0;
    virtual void Check(int32_t id, bool on) = 0;
    virtual bool Checked(int32_t id) = 0;
    virtual void Enable(int32_t id, bool on) = 0;
    virtual void Show(int32_t id, bool on) = 0;
    virtual bool Exists(int32_t id) = 0;
};

// ---- dither options page (template 1675) ----------------------------------------------------
// The depth field after it lost the focus: the number clamped to 0..16, "%.2f" (not a number: 0).
std::string DitherDepthText(const std::string& typed);
// The threshold as the page shows it: -210..-90 unchanged, -89..-1 as -90, anything else -210.
int32_t SmartDitherThresholdShown(int32_t stored);
// The threshold as the page stores it: below -210 -210, above -90 -90.
int32_t SmartDitherThresholdStored(int32_t typed);
class DitherOptionsPage
{
public:
    explicit DitherOptionsPage(DialogView& view);
    // Fills the controls from the settings (powrFeature: feature 86).
    void Init(bool powrFeature);
    void OnDepthKillFocus();
    void OnSixteenBitInternal(); // check box 365 changed
    void OnTypeChanged();        // one of the type radios
    void OnSmartDitherChanged(); // 4580 or 4581
    // Takes the values over into the settings and rebuilds the noise table.
    void Apply();

private:
    void UpdateControlStates();
    DialogView& view_;
    int32_t sixteenBitInternal_ = 0;
};

// ---- Play dialog: the varispeed factor (template 114) ---------------------------------------
class PlayDialogModel
{
public:
    // storedFactor: "PlayFactor" as read (used unless varispeed is active); a value that is not
    // a finite number gives 1. sampleRate and bpm of the current project (22050 and 100 without).
    PlayDialogModel(DialogView& view, double currentFactor, double storedFactor, bool varispeedActive,
                    int32_t sampleRate, double bpm);
    double Factor() const { return playFactor_; }
    int32_t Halftones() const { return halftones_; }
    int32_t InternalRate() const { return internalRate_; }
    // The slider (0..1000, shown inverted): the position of the factor, and a scroll request.
    int32_t SliderPosition() const;
    void OnSlider(int32_t code, int32_t thumb);
    // The text fields: 301 pitch, 302 halftones, 303 internal rate, 304 BPM orig, 305 BPM out.
    void OnFieldChanged(int32_t id);
    void OnPreset(double factor);
    // The output device combo (157): the chosen port becomes the selected output device and
    // the open projects move their outputs from the old one to it.
    void OnOutputDevice(int32_t deviceIndex);
    // "?" (212): the capabilities of the chosen output device (-1 until one is chosen: the
    // selected output device's).
    void OnCapabilities();
    // Refreshes the fields and hands the factor to the engine (varispeed active) or 1.
    void Refresh(bool fromSlider);

private:
    DialogView& view_;
    double playFactor_ = 1.0, bpmOriginal_ = 100.0, bpmOutput_ = 100.0;
    int32_t sampleRate_ = 22050, internalRate_ = 22050;
    int32_t halftones_ = 0;
    int32_t deviceIndex_ = -1;
    bool varispeed_ = false;
};
// The semitones of a factor: trunc(ln |f| / 0.057762); 0 for 0 or a value that is not finite.
int32_t FactorHalftones(double factor);

// ---- playback capabilities of a wave-out device (template 146) ------------------------------
struct FormatBox
{
    int32_t id;
    int32_t rate;
    int32_t bits;
};
const std::vector<FormatBox>& CapabilityFormatBoxes();
// Asks the device (through the device layer, query only) for every stereo PCM format of the
// table and checks the boxes of those it takes; the device's name goes to 209.
void FillWaveOutCaps(DialogView& view, int32_t device);
// The capabilities of output port `device` (-1: the selected output device) in the modal
// capabilities dialog; with the ASIO driver as the output the output stops and the driver's
// control panel opens instead.
void ShowWaveOutCaps(int32_t device);

// ---- preload dialog (template 159) ---------------------------------------------------------
// "Play with Preload": the buffers are filled and the start waits until the user confirms. The
// window layer runs the dialog modally; the model says what it shows and ends it with "OK".
class PreloadDialogModel
{
public:
    static constexpr int32_t kTemplate = 159;
    static constexpr int32_t kTextId = -1; // the template's static text (no control id)
    static constexpr int32_t kOkId = 1;    // the default push button "OK"
    static constexpr const char* kTitle = "Preload";
    static constexpr const char* kText = "Buffers are ready, waiting for start...";
    explicit PreloadDialogModel(DialogView& view) : view_(view) {}
    void Init();
    // "OK" ends the dialog; the start follows.
    void OnOk() { ended_ = true; }
    bool Ended() const { return ended_; }

private:
    DialogView& view_;
    bool ended_ = false;
};
// The preload dialog of the playback start: shown modally (by the control library, through its
// table) before the output starts; returns when it is closed.
void RunPreloadDialog();

// ---- view follow -----------------------------------------------------------------------------
struct FollowState
{
    bool leftButtonDown = false;   // in the project view
    uint32_t now = 0;              // ms
    uint32_t lastManualMove = 0;   // ms; SetLastViewMoveTime
    bool crossfadeEditor = false;  // project flags bit 0x20000
    bool autoscroll = false;       // "Flags" bit 0
    bool followZoomed = false;     // "Flags3" bit 0x8000
    bool hasTracks = true;
    int64_t visibleSamples = 0;    // first track's pane 0
    int32_t sampleRate = 44100;
};
// Whether the view follows the play position: never while the mouse holds the view or within
// 2000 ms of a manual view move (unless ignoreManualMove), nor in the crossfade editor or
// without autoscroll; always when zoomed views follow or the project has no tracks; else when
// the pane shows at least a second.
bool ViewFollowsPlayPosition(const FollowState& state, bool ignoreManualMove);
void SetLastViewMoveTime(uint32_t ms);
uint32_t GetLastViewMoveTime();
} // namespace halmora
