// The model of the strip of buttons above an effect's dialog: which form it takes (real-time,
// offline processing, destructive processing), which controls it shows, its preset and bank
// lists, the A/B comparison, bypass and automation buttons, the commands it sends to the effect
// (Dispatch code 37 with a sub-code), the skin layout file it loads, and the program-wide
// bookkeeping of live bars (solo switch, automation-menu effect). The window half draws this
// model when the window layer exists.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class IAudioEffect;
struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;

// The request an effect attaches a bar with (the host's effect-window command 3).
struct HostBarRequest
{
    int32_t id = 0;               // at least 1000
    int32_t reserved4 = 0;
    IAudioEffect* effect = nullptr;
    int32_t style = -1;           // -1 becomes 1 for a first bar; after the call the attached style or -1
    int32_t reserved20 = 0;
    void* owner = nullptr;        // the effect's dialog
    int32_t effectKind = -1;      // replaced by its help id by the effect window
    int32_t barKind = -1;
    int32_t reserved40 = 0;
    int32_t optionId = 0;
    uint32_t optionBits = 0;      // the host sets 0x100 when it attached the second bar
    int32_t compactWidth = 0;
};
static_assert(sizeof(HostBarRequest) == 56);

// Templates of the three forms.
enum : int32_t
{
    kHostBarOffline = 7616,
    kHostBarRealtime = 7617,
    kHostBarDestructive = 7618,
};

// Control ids of the bars.
enum : int32_t
{
    kBarOk = 1,
    kBarCancel = 2,
    kBarSave = 118,
    kBarSetupA = 265,
    kBarSetupB = 266,
    kBarBypass = 301,
    kBarCreateCopy = 302,
    kBarNext = 621,
    kBarPresets = 981,
    kBarReset = 2280,
    kBarPlayStop = 3964,
    kBarCrossfade = 4054,
    kBarOptions = 4144,
    kBarOptionsDialog = 4145,
    kBarToggleCopy = 4146,
    kBarToggleCrossfade = 4147,
    kBarFrame = 4264,
    kBarPrevious = 4340,
    kBarLatency = 4663,
    kBarLatencyLabel = 4675,
    kBarSolo = 4746,
    kBarAutomation = 8050,
    kBarCopyAToB = 8051,
    kBarCopyBToA = 8052,
    kBarBanks = 8053,
    kBarHelp = 57670,
};

// Sub-codes of the bar's requests to its effect (Dispatch code 37).
enum : int32_t
{
    kBarRequestOk = 0,
    kBarRequestCancel = 1,
    kBarRequestHelp = 2,
    kBarRequestBypass = 3,
    kBarRequestReset = 4,
    kBarRequestListPresets = 20,
    kBarRequestSelectPreset = 21,
    kBarRequestSavePreset = 22,
    kBarRequestDeletePreset = 23,
    kBarRequestCurrentPreset = 24,
    kBarRequestSetupA = 30,
    kBarRequestSetupB = 31,
    kBarRequestCopyAToB = 35,
    kBarRequestCopyBToA = 36,
    kBarRequestListBanks = 40,
    kBarRequestSelectBank = 41,
};

// What the bar asks of its effect and of the program. The default sends Dispatch(37, ...) to
// the effect and uses the owners' tables; tests replace it.
class HostBarPorts
{
public:
    virtual ~HostBarPorts() = default;
    // One request: names receives the names of a list request, text the answer text (at most
    // 255 characters). The effect's answer.
    virtual int64_t Request(IAudioEffect* effect, int32_t subCode, const char* name, std::vector<std::string>* names,
                            std::string* text);
    // The program option pair behind "Create Copy" (which 2) and "Crossfade" (which 3).
    virtual bool GetOption(int32_t which, int32_t optionId);
    virtual void SetOption(int32_t which, int32_t optionId, bool on);
    // The active project is a multitrack project without flag 0x4000000.
    virtual bool ActiveIsPlainMultitrack();
    // The automation-mode word of the effect's owner track (-1 without owner) and the
    // project's object-automation switch.
    virtual int32_t OwnerTrackAutomationMode(IAudioEffect* effect);
    // mode -256 toggles.
    virtual void SetOwnerTrackAutomation(IAudioEffect* effect, int32_t mode);
    virtual int32_t ObjectAutomationSwitch();
    virtual void SetObjectAutomationSwitch(int32_t value);
    virtual void ShowHelp(int32_t helpId);
    virtual void ShowProcessingOptions();
    // Play/stop of the play project; with solo on an object effect plays its object alone.
    virtual void PlayStop(IAudioEffect* effect, bool solo);
    // Whether a file exists (the skin variants).
    virtual bool FileExists(const std::string& path);
};
HostBarPorts& DefaultHostBarPorts();

class HostBarModel
{
public:
    // request may be null (no effect, help id and bar kind -1).
    HostBarModel(const HostBarRequest* request, int32_t style, HostBarPorts& ports);
    ~HostBarModel();
    HostBarModel(const HostBarModel&) = delete;
    HostBarModel& operator=(const HostBarModel&) = delete;

    // Initialisation after the window exists: the skin file (loaded or not), the controls'
    // first state; the bar joins the live bars.
    void Initialise(bool skinLoaded);

    int32_t TemplateId() const { return template_; }
    IAudioEffect* Effect() const { return effect_; }
    int32_t BarKind() const { return barKind_; }
    bool Reduced() const { return (optionBits_ & 0x4) != 0; }
    uint32_t BackgroundColour() const { return background_; }
    bool HasFallbackBrush() const { return fallbackBrush_; }

    // Skin layout file names to try in the folder, in order (the first that exists is loaded;
    // the last one is the plain name).
    std::vector<std::string> SkinFileCandidates() const;
    std::string ChooseSkinFile(const std::string& folder) const;

    // ---- controls -------------------------------------------------------------------------
    bool IsVisible(int32_t id) const;
    bool IsChecked(int32_t id) const;
    bool IsEnabled(int32_t id) const;
    std::string Text(int32_t id) const;
    // Refreshes one control's state (0 or below: all).
    void RefreshControls(int32_t id);
    // Automation button state: -1 no owner, else the mode; its picture 0, 1 or 2.
    int32_t AutomationState() const { return automationState_; }
    int32_t AutomationPicture() const;

    // ---- preset and bank lists ------------------------------------------------------------
    const std::vector<std::string>& PresetEntries() const { return presets_; }
    const std::vector<std::string>& BankEntries() const { return banks_; }
    int32_t PresetSelection() const { return presetSelection_; }
    int32_t PresetCount() const { return presetCount_; }
    bool PresetsDirty() const { return presetsDirty_; }
    // Fills the preset box (refill: only when dirty); its entry count.
    int32_t RefreshPresets(bool refill);
    void RefreshBanks();
    // The user picked an entry of the preset (981) or bank (8053) box.
    void OnSelection(int32_t box, int32_t index);
    bool SetPresetText(const char* text);
    bool SetLatencyText(const char* text);
    bool RefreshBypass();

    // ---- commands ---------------------------------------------------------------------------
    void OnCommand(int32_t id);
    // The mouse wheel over the Automation button (delta > 0: up).
    void OnAutomationWheel(int32_t delta);
    void OnActivate();
    // Shown or resized: dirty lists are filled.
    void OnShowOrSize();

    bool CreateCopy() const { return createCopy_; }
    bool Crossfade() const { return crossfade_; }
    // A popup menu of the reduced bar's options: (id, text, checked) entries; 0 id a separator.
    struct MenuEntry
    {
        int32_t id;
        std::string text;
        bool checked;
    };
    std::vector<MenuEntry> OptionsMenu() const;

    // ---- program-wide -------------------------------------------------------------------------
    static const std::vector<HostBarModel*>& LiveBars();
    static bool SoloSwitch();
    static void SetAutomationMenuEffect(IAudioEffect* effect);
    // True without a registered effect or when its automation slot (parameter 16389) is slot.
    static bool IsAutomationMenuSlot(int32_t slot);
    // Notification 39 (an automation mode changed): every visible bar refreshes its Automation
    // button; true when one was visible.
    static bool NotifyAutomationModeChanged(int32_t notification);
    void SetVisible(bool visible) { visible_ = visible; }

private:
    void Show(int32_t id, bool on) { visible_ids_[id] = on; }
    void ArrangeOptions();
    bool OffersOptions() const { return barKind_ == 1 || barKind_ == 7; }
    int64_t Send(int32_t subCode, const char* name = nullptr, std::vector<std::string>* names = nullptr,
                 std::string* text = nullptr);
    void SelectAndHandle(int32_t index);
    void ShowPresetText(const std::string& text);

    HostBarPorts& ports_;
    IAudioEffect* effect_ = nullptr;
    int32_t helpId_ = -1;
    int32_t barKind_ = -1;
    int32_t template_ = kHostBarOffline;
    int32_t optionId_ = 0;
    uint32_t optionBits_ = 0;
    int32_t compactWidth_ = 0;
    bool createCopy_ = false;
    bool crossfade_ = false;
    bool optionsMenu_ = false;
    bool crossfadeAllowed_ = false;
    bool presetsDirty_ = false;
    bool banksDirty_ = false;
    int32_t presetCount_ = 32768;
    uint32_t background_ = 0;
    bool fallbackBrush_ = false;
    bool compact_ = false;
    bool visible_ = true;
    bool live_ = false;
    int32_t automationState_ = -1;
    std::vector<std::string> presets_;
    std::vector<std::string> banks_;
    int32_t presetSelection_ = -1;
    int32_t bankSelection_ = -1;
    std::map<int32_t, bool> visible_ids_;
    std::map<int32_t, bool> checked_;
    std::map<int32_t, bool> enabled_;
    std::map<int32_t, std::string> texts_;
};
