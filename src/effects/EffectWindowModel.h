// The models behind the effect windows: the frame window an effect's dialog sits in (its host
// bars above and below the dialog, the sizes they add, the side-chain commands of its menu),
// the collection of sub-forms (the bars) it holds, the frame of the curve displays in effect
// dialogs, and the source lists of wave projects that effect dialogs offer. The window halves
// draw these when the window layer exists.
//
// Threads: user-interface thread only.
#pragma once

#include "effects/EffectHostBar.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IAudioEffect;
struct ProjektInfo;
struct PlayListEntry;

struct EffectRect
{
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool operator==(const EffectRect&) const = default;
};

// ---- sub-forms ------------------------------------------------------------------------------

// One sub-form (a bar): its model and its window's place.
struct EffectSubForm
{
    std::unique_ptr<HostBarModel> bar;
    int32_t templateId = 0;
    EffectRect window; // screen coordinates
};

class EffectSubFormCollection
{
public:
    // Takes the first empty slot, else a new one; create answers whether the window could be
    // made (false: the slot goes again, -1). The sub-form is placed at the placement rectangle
    // (centred in it with the centring flag), keeping its size.
    int32_t Add(std::unique_ptr<EffectSubForm> form, bool create);
    void RemoveAt(int32_t index);
    EffectSubForm* GetAt(int32_t index) const;
    void DestroyAll();
    int32_t GetCount() const { return static_cast<int32_t>(slots_.size()); }
    int32_t Current() const { return current_; }
    void SetCurrent(int32_t index) { current_ = index; }
    EffectRect placement;
    bool centre = false;

private:
    std::vector<std::unique_ptr<EffectSubForm>> slots_;
    int32_t current_ = -1;
};

// ---- the effect window ----------------------------------------------------------------------

// What the side-chain menu was opened for.
struct SideChainContext
{
    IAudioEffect* effect = nullptr;
    ProjektInfo* project = nullptr;
    int32_t contextKind = 0; // 3 track, 4 master
    int32_t trackIndex = -1;
};

// What the window asks of the program and of its effect; tests replace it.
class EffectWindowPorts
{
public:
    virtual ~EffectWindowPorts() = default;
    // A bar's window height for its template (the template's height without a window layer).
    virtual int32_t BarHeight(int32_t templateId);
    // Whether the bar's window could be made.
    virtual bool CreateBarWindow(int32_t templateId);
    // The effect's side-chain request: 0 asks whether the input is on, 1 toggles "Side Chain
    // In", 2 switches the input on, 5 toggles "Side Chain Solo".
    virtual int32_t SideChainRequest(IAudioEffect* effect, int32_t code);
    // Routes side-chain input n (-2: open the filter) of the track (index 0x20000: the master).
    virtual void SetSideChainInput(ProjektInfo* project, int32_t trackIndex, int32_t input, int32_t mode);
    virtual int32_t HelpId(int32_t effectKind);
    virtual HostBarPorts& BarPorts();
};
EffectWindowPorts& DefaultEffectWindowPorts();

// Commands of the side-chain menu.
enum : int32_t
{
    kCmdSideChainIn = 42440,
    kCmdSideChainSolo = 42497,
    kCmdSideChainFilter = 42503,
    kCmdSideChainFirstInput = 34000,
    kCmdSideChainLastInput = 34399,
};

class EffectWindowModel
{
public:
    explicit EffectWindowModel(EffectWindowPorts& ports = DefaultEffectWindowPorts());
    ~EffectWindowModel();

    // Attaches (on) or detaches (off) the host bar of the request; true when afterwards the
    // window has a bar exactly when on asked for one.
    bool AttachHostBar(bool on, HostBarRequest* request);
    // Every bar gets the client width; the second bar ends at the window's bottom.
    int32_t LayoutBars();
    // Forwarders to the host bar (false without a live bar).
    bool RefreshBarBypass();
    bool SetBarLatencyText(const char* text);
    bool RefreshBarPresets(bool refill);
    bool SetBarPresetText(const char* text);

    void SetSideChainContext(const SideChainContext* context);
    const SideChainContext* GetSideChainContext() const { return sideChain_.get(); }
    // A command of the window (the side-chain menu's); every other command is swallowed.
    void OnCommand(int32_t id);
    // The skinned dialog's activation handling runs only while no bar was ever attached.
    bool RunsActivationHandling() const { return subForms_.GetCount() == 0; }
    // Hiding hides the bars first; showing shows them afterwards.
    void OnShowWindow(bool show);

    HostBarModel* HostBar() const;
    HostBarModel* SecondBar() const;
    int32_t HostBarIndex() const { return hostBar_; }
    int32_t SecondBarIndex() const { return secondBar_; }
    int32_t ExtraWidth() const { return extraWidth_; }
    int32_t ExtraHeight() const { return extraHeight_; }
    // How far the effect's dialog was moved down in the window.
    int32_t OwnerOffset() const { return ownerOffset_; }
    EffectRect client;        // the window's client rectangle (screen coordinates)
    int32_t normalHeight = 0; // height of the normal-position rectangle
    const EffectSubFormCollection& SubForms() const { return subForms_; }

private:
    int32_t AddBar(const HostBarRequest& request, int32_t style);
    bool RemoveBar(int32_t index);
    bool ValidSideChainContext() const;

    EffectWindowPorts& ports_;
    int32_t extraWidth_ = 0;
    int32_t extraHeight_ = 0;
    int32_t hostBar_ = -1;
    int32_t secondBar_ = -1;
    int32_t ownerOffset_ = 0;
    std::unique_ptr<SideChainContext> sideChain_;
    EffectSubFormCollection subForms_;
};

// ---- the figure frame of curve displays ----------------------------------------------------

class EffectFigureFrame
{
public:
    static constexpr int32_t kPieces = 8;
    // The default rectangles of the eight border pieces.
    static const std::array<EffectRect, kPieces>& DefaultPieces();
    // The skin template file and section, the bitmaps and a piece's control name.
    static const char* SkinTemplateFile() { return "yqgui.4.0/v8_style.ini"; }
    static const char* SkinSection() { return "Effectogram"; }
    static const char* SkinBitmap(bool down)
    {
        return down ? "v10_style_effectogram_down.bmp" : "v10_style_effectogram.bmp";
    }
    static std::string PieceControlName(int32_t piece);

    // Builds the frame when the skin could be loaded: usedIds are the child ids taken already;
    // rectangles replace the defaults when given. The drawing area is the client rectangle
    // minus the pieces.
    bool CreateBorders(bool skinLoaded, const EffectRect& clientRect, const std::vector<int32_t>& usedIds,
                       const std::array<EffectRect, kPieces>* rectangles = nullptr);
    void DestroyBorders();
    EffectRect GetFigureRect(const EffectRect& clientRect) const;
    bool HasFrame() const { return created_; }
    int32_t PieceId(int32_t piece) const { return ids_[static_cast<size_t>(piece)]; }
    const EffectRect& Piece(int32_t piece) const { return pieces_[static_cast<size_t>(piece)]; }

private:
    bool created_ = false;
    EffectRect drawing_;
    EffectRect client_;
    std::array<EffectRect, kPieces> pieces_{};
    std::array<int32_t, kPieces> ids_{};
};

// ---- source lists ---------------------------------------------------------------------------

// The entries of a combo box of source projects: display text and the project's path.
struct EffectSourceList
{
    struct Entry
    {
        std::string text;
        std::string path;
    };
    std::vector<Entry> entries;
    int32_t selection = -1;
};

// Adds a wave project (only) under its file name (prefix before it); selects it when asked.
// True when an entry was added or the selection changed.
bool AddProjectToSourceList(EffectSourceList& list, ProjektInfo* project, bool select, const char* prefix);
// "T%02d - %s" with the track number and the object's name ("%s" for a negative index), or the
// path's file-name part without object; true when not empty.
bool FormatSourceName(std::string& out, const char* path, PlayListEntry* object, int32_t trackIndex);
// The first entry whose path equals path without regard to case (at most 259 characters).
int32_t FindSourcePath(const EffectSourceList& list, const char* path);
void ClearSourceList(EffectSourceList& list);
