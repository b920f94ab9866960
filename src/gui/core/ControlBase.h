// The part every control of the library and the skinned dialog inherit beside their window
// class: a property-changed listener list, 21 typed properties bound to virtual accessors, a
// small state record behind the base accessors, and the legacy ini support.
//
// The control base is a second base after the window class, so it never assumes that it starts
// the object. Derived classes override the accessors (window position, size, visibility, text,
// renderer values); every property reads and writes through the virtual accessor, so an
// override applies to property users too. Setting a property before the constructor has ended
// does nothing. User-interface thread.
#pragma once

#include "gui/core/LegacyIniFileSupport.h"
#include "gui/core/Listeners.h"

#include <cstdint>
#include <memory>
#include <string>

enum EVisibility : int32_t
{
    YQ_VISIBLE = 0,
    YQ_HIDDEN = 1,
};

// Event codes the base setters raise (sender: the control base, id 0).
enum : int32_t
{
    YQCB_EVENT_BASE_TEXT = 2,
    YQCB_EVENT_FLAGS = 3,
    YQCB_EVENT_EXTRA_FLAGS = 4,
    YQCB_EVENT_STYLE = 5,
    YQCB_EVENT_STATE = 6,
    YQCB_EVENT_POSITION = 7,
    YQCB_EVENT_SIZE = 8,
    YQCB_EVENT_RECTANGLE = 9,
    YQCB_EVENT_VISIBILITY = 10,
    YQCB_EVENT_WINDOW_TEXT = 13, // raised by derived controls with their control id
};

// State bits of derived controls.
constexpr uint32_t YQCB_STATE_ENABLED = 0x1;
constexpr uint32_t YQCB_STATE_DRAGGING = 0x8;
constexpr uint32_t YQCB_STATE_TEXT_CHANGED = 0x80;
constexpr uint32_t YQCB_STATE_NO_REPAINT = 0x400;

class CYQ_ControlBase : public CYQPropertyChangedListenerAccu, public CYQLegacyIniFileSupport
{
public:
    template <typename T, int Access>
    using Prop = conceptual::Property<CYQ_ControlBase, T, Access>;
    using Color = RGBAColor<short>;

    CYQ_ControlBase();
    ~CYQ_ControlBase() override;
    CYQ_ControlBase(const CYQ_ControlBase&) = delete;
    CYQ_ControlBase& operator=(const CYQ_ControlBase&) = delete;

    // Repaints the window at once when the most-derived object is a window with a handle.
    virtual void Redraw();

    virtual EVisibility GetVisibility() const;
    virtual void SetVisibility(EVisibility visibility);
    virtual int GetEnabled() const;
    virtual void SetEnabled(int enabled);
    virtual int GetDpiScaling() const;
    virtual void SetDpiScaling(int on);
    // Derived controls call this (first) when their set-up is complete.
    virtual void CompleteInitialization();
    virtual unsigned GetControlId() const;
    // Also fills the first control id while that is still unset.
    virtual void SetControlId(unsigned id);
    virtual int IsInitialized() const;
    virtual std::string GetBaseText() const;
    virtual void SetBaseText(std::string text);
    virtual unsigned GetFlags() const;
    virtual void SetFlags(unsigned flags);
    virtual unsigned GetExtraFlags() const;
    virtual void SetExtraFlags(unsigned flags);
    virtual unsigned GetStyle() const;
    virtual void SetStyle(unsigned style);
    virtual unsigned GetState() const;
    // Raises its event only when the value changes.
    virtual void SetState(unsigned state);
    virtual CYQPoint<int> GetPosition() const;
    virtual void SetPosition(CYQPoint<int> position);
    virtual CYQSize<int> GetSize() const;
    virtual void SetSize(CYQSize<int> size);
    virtual CYQRect<int> GetRectangle() const;
    virtual void SetRectangle(CYQRect<int> rect);

    // Renderer values: the base answers fixed defaults and ignores writes; controls with a
    // renderer forward them.
    virtual bool GetRenderFlag() const;
    virtual unsigned char GetRenderByte() const;
    virtual void SetRenderByte(unsigned char value);
    virtual Color GetFirstColor() const;
    virtual void SetFirstColor(Color color);
    virtual std::string GetControlText() const;
    virtual void SetControlText(std::string text);
    virtual Color GetSecondColor() const;
    virtual void SetSecondColor(Color color);
    virtual CYQRect<int> GetRenderRect() const;
    virtual void SetRenderRect(CYQRect<int> rect);
    virtual unsigned GetRenderValue() const;
    virtual void SetRenderValue(unsigned value);
    virtual int GetRenderNumber() const;
    virtual void SetRenderNumber(int value);

    unsigned GetFirstControlId() const;
    void SetFirstControlId(unsigned id);

    // With DPI scaling on and a screen resolution other than 96, scales position and size (the
    // height kept with `keepHeight`) through their properties; a size below 1 is left alone.
    void ScaleForDpi(bool keepHeight);

    // The properties, in declaration order (the owner cell is filled last).
    Prop<unsigned, conceptual::ReadWrite> ControlId;
    Prop<int, conceptual::ReadOnly> Initialized;
    Prop<int, conceptual::ReadWrite> Enabled;
    Prop<std::string, conceptual::ReadWrite> BaseText;
    Prop<unsigned, conceptual::ReadWrite> ExtraFlags;
    Prop<unsigned, conceptual::ReadWrite> Flags;
    Prop<unsigned, conceptual::ReadWrite> Style;
    Prop<unsigned, conceptual::ReadWrite> State;
    Prop<int, conceptual::ReadWrite> DpiScaling;
    Prop<CYQPoint<int>, conceptual::ReadWrite> Position;
    Prop<CYQRect<int>, conceptual::ReadWrite> Rectangle;
    Prop<CYQSize<int>, conceptual::ReadWrite> Size;
    Prop<bool, conceptual::ReadOnly> RenderFlag;
    Prop<EVisibility, conceptual::ReadWrite> Visibility;
    Prop<unsigned char, conceptual::ReadWrite> RenderByte;
    Prop<Color, conceptual::ReadWrite> FirstColor;
    Prop<std::string, conceptual::ReadWrite> ControlText;
    Prop<Color, conceptual::ReadWrite> SecondColor;
    Prop<CYQRect<int>, conceptual::ReadWrite> RenderRect;
    Prop<unsigned, conceptual::ReadWrite> RenderValue;
    Prop<int, conceptual::ReadWrite> RenderNumber;

protected:
    // Raises a base event: sender the control base, id 0.
    void RaiseBaseEvent(int32_t code);

private:
    struct StateRecord
    {
        int32_t initialised = 0;
        int32_t enabled = 1;
        uint32_t controlId = 0xFFFFFFFF;
        uint32_t firstControlId = 0xFFFFFFFF;
        std::string baseText;
        uint32_t flags = 0;
        uint32_t extraFlags = 0;
        uint32_t style = 0;
        uint32_t state = 1;
        CYQPoint<int> position;
        CYQSize<int> size;
        CYQRect<int> rectangle;
        EVisibility visibility = YQ_VISIBLE;
        int32_t dpiScaling = 0;
    };

    CYQ_ControlBase* m_owner = nullptr;
    std::unique_ptr<StateRecord> m_record;
};

// The screen resolution ScaleForDpi scales to (96 in each direction until set; the library's
// start-up sets it from the display).
void SetControlBaseDpi(int dpiX, int dpiY);
int GetControlBaseDpiX();
int GetControlBaseDpiY();
