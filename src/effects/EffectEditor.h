// The editor window of an effect: which window shows its settings, where it was placed, how
// it moves to a copy and how it closes. The window is reached through a small interface; the
// dialog classes of the user interface implement it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kEditorPositionNotSet = static_cast<int32_t>(0x80000000u);
constexpr uint32_t kEditorUpdateMessage = 1396;
constexpr uint32_t kEditorRefreshMessage = 1397;

struct EditorRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class IEffectEditorWindow
{
public:
    virtual bool IsWindowAlive() = 0; // false once its window handle is gone
    virtual bool IsVisible() = 0;
    virtual EditorRect GetNormalPlacement() = 0;
    virtual void SetNormalPlacement(const EditorRect& rect) = 0; // moves without activating
    virtual EditorRect GetWorkArea() = 0;                         // of the desktop it is on
    virtual void SendMessage(uint32_t message, int64_t wParam, int64_t lParam) = 0;
    virtual void Repaint() = 0;
    virtual void CloseWithOk() = 0; // the OK command; the window may hide or go
    virtual std::string GetTitle() = 0;

protected:
    ~IEffectEditorWindow() = default;
};

// The editor block every effect keeps.
class EffectEditorBlock
{
public:
    // Stores the window (and the owner's slot, which follows it); with restore, moves it to
    // the stored position kept inside the work area. Answers the previous window.
    IEffectEditorWindow* Attach(IEffectEditorWindow* window, IEffectEditorWindow** ownerSlot, int32_t kind,
                                bool restore);
    // With both coordinates stores them, else reads the window's placement; -2 without one.
    int32_t StorePosition(int32_t x = kEditorPositionNotSet, int32_t y = kEditorPositionNotSet);
    void SetPosition(int32_t x, int32_t y) { x_ = x, y_ = y; }
    void GetPosition(int32_t* x, int32_t* y) const;
    bool HasPosition() const { return x_ != kEditorPositionNotSet && y_ != kEditorPositionNotSet; }
    IEffectEditorWindow* GetWindow() const { return window_; }
    IEffectEditorWindow** GetWindowSlot() { return &window_; }
    int32_t GetKind() const { return kind_; }
    void Clear();
    bool IsVisible() const { return window_ != nullptr && window_->IsVisible(); }
    int32_t Refresh();
    void SendUpdate(int32_t value);
    void SendRefresh();
    // Takes over another block's window, kind and extra word; the other is reset. The stored
    // position of this block stays.
    int32_t TakeFrom(EffectEditorBlock* other);
    // Closes the window (the OK command) after storing its position; true when it went or hid.
    bool Close(std::string* title);

private:
    IEffectEditorWindow* window_ = nullptr;
    IEffectEditorWindow** ownerSlot_ = nullptr;
    int32_t x_ = kEditorPositionNotSet;
    int32_t y_ = kEditorPositionNotSet;
    int32_t kind_ = -1;
    int64_t extra_ = 0;
};
