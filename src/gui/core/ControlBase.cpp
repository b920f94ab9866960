#include "gui/core/ControlBase.h"

#include "platform/base/CrtString.h"
#include "platform/mfc/wnd/Wnd.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinWindows.h"

namespace
{
int gControlBaseDpiX = 96;
int gControlBaseDpiY = 96;
} // namespace

void SetControlBaseDpi(int dpiX, int dpiY)
{
    gControlBaseDpiX = dpiX > 0 ? dpiX : 96;
    gControlBaseDpiY = dpiY > 0 ? dpiY : 96;
}

int GetControlBaseDpiX()
{
    return gControlBaseDpiX;
}

int GetControlBaseDpiY()
{
    return gControlBaseDpiY;
}

using Self = CYQ_ControlBase;

CYQ_ControlBase::CYQ_ControlBase()
    : ControlId(&m_owner, &Self::SetControlId, &Self::GetControlId),
      Initialized(&m_owner, nullptr, &Self::IsInitialized), Enabled(&m_owner, &Self::SetEnabled, &Self::GetEnabled),
      BaseText(&m_owner, &Self::SetBaseText, &Self::GetBaseText),
      ExtraFlags(&m_owner, &Self::SetExtraFlags, &Self::GetExtraFlags),
      Flags(&m_owner, &Self::SetFlags, &Self::GetFlags), Style(&m_owner, &Self::SetStyle, &Self::GetStyle),
      State(&m_owner, &Self::SetState, &Self::GetState),
      DpiScaling(&m_owner, &Self::SetDpiScaling, &Self::GetDpiScaling),
      Position(&m_owner, &Self::SetPosition, &Self::GetPosition),
      Rectangle(&m_owner, &Self::SetRectangle, &Self::GetRectangle), Size(&m_owner, &Self::SetSize, &Self::GetSize),
      RenderFlag(&m_owner, nullptr, &Self::GetRenderFlag),
      Visibility(&m_owner, &Self::SetVisibility, &Self::GetVisibility),
      RenderByte(&m_owner, &Self::SetRenderByte, &Self::GetRenderByte),
      FirstColor(&m_owner, &Self::SetFirstColor, &Self::GetFirstColor),
      ControlText(&m_owner, &Self::SetControlText, &Self::GetControlText),
      SecondColor(&m_owner, &Self::SetSecondColor, &Self::GetSecondColor),
      RenderRect(&m_owner, &Self::SetRenderRect, &Self::GetRenderRect),
      RenderValue(&m_owner, &Self::SetRenderValue, &Self::GetRenderValue),
      RenderNumber(&m_owner, &Self::SetRenderNumber, &Self::GetRenderNumber), m_record(std::make_unique<StateRecord>())
{
    m_owner = this; // last: until now property writes do nothing
}

// The record goes first (member order), then the properties tell their watchers, last to first.
CYQ_ControlBase::~CYQ_ControlBase() = default;

void CYQ_ControlBase::RaiseBaseEvent(int32_t code)
{
    const CYQ_Sender sender(this, 0);
    NotifyPropertyChanged(&sender, code);
}

void CYQ_ControlBase::Redraw()
{
    auto* wnd = dynamic_cast<CWnd*>(this);
    if (wnd && wnd->GetSafeHwnd() && ::IsWindow(wnd->GetSafeHwnd()))
        ::RedrawWindow(wnd->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

EVisibility CYQ_ControlBase::GetVisibility() const
{
    return m_record ? m_record->visibility : YQ_VISIBLE;
}

void CYQ_ControlBase::SetVisibility(EVisibility visibility)
{
    if (!m_record)
        return;
    m_record->visibility = visibility;
    RaiseBaseEvent(YQCB_EVENT_VISIBILITY);
}

int CYQ_ControlBase::GetEnabled() const
{
    return m_record ? m_record->enabled : 1;
}

void CYQ_ControlBase::SetEnabled(int enabled)
{
    if (m_record)
        m_record->enabled = enabled;
}

int CYQ_ControlBase::GetDpiScaling() const
{
    return m_record ? m_record->dpiScaling : 0;
}

void CYQ_ControlBase::SetDpiScaling(int on)
{
    if (m_record)
        m_record->dpiScaling = on;
}

void CYQ_ControlBase::CompleteInitialization()
{
    if (!m_record)
        return;
    m_record->initialised = 1;
    if (m_record->firstControlId == 0xFFFFFFFF)
        m_record->firstControlId = m_record->controlId;
}

unsigned CYQ_ControlBase::GetControlId() const
{
    return m_record ? m_record->controlId : 0xFFFFFFFF;
}

void CYQ_ControlBase::SetControlId(unsigned id)
{
    if (!m_record)
        return;
    m_record->controlId = id;
    if (m_record->firstControlId == 0xFFFFFFFF)
        m_record->firstControlId = id;
}

int CYQ_ControlBase::IsInitialized() const
{
    return m_record ? m_record->initialised : 1;
}

std::string CYQ_ControlBase::GetBaseText() const
{
    return m_record ? m_record->baseText : std::string();
}

void CYQ_ControlBase::SetBaseText(std::string text)
{
    if (!m_record)
        return;
    m_record->baseText = std::move(text);
    RaiseBaseEvent(YQCB_EVENT_BASE_TEXT);
}

unsigned CYQ_ControlBase::GetFlags() const
{
    return m_record ? m_record->flags : 0;
}

void CYQ_ControlBase::SetFlags(unsigned flags)
{
    if (!m_record)
        return;
    m_record->flags = flags;
    RaiseBaseEvent(YQCB_EVENT_FLAGS);
}

unsigned CYQ_ControlBase::GetExtraFlags() const
{
    return m_record ? m_record->extraFlags : 0;
}

void CYQ_ControlBase::SetExtraFlags(unsigned flags)
{
    if (!m_record)
        return;
    m_record->extraFlags = flags;
    RaiseBaseEvent(YQCB_EVENT_EXTRA_FLAGS);
}

unsigned CYQ_ControlBase::GetStyle() const
{
    return m_record ? m_record->style : 0;
}

void CYQ_ControlBase::SetStyle(unsigned style)
{
    if (!m_record)
        return;
    m_record->style = style;
    RaiseBaseEvent(YQCB_EVENT_STYLE);
}

unsigned CYQ_ControlBase::GetState() const
{
    return m_record ? m_record->state : 1;
}

void CYQ_ControlBase::SetState(unsigned state)
{
    if (!m_record || m_record->state == state)
        return;
    m_record->state = state;
    RaiseBaseEvent(YQCB_EVENT_STATE);
}

CYQPoint<int> CYQ_ControlBase::GetPosition() const
{
    return m_record ? m_record->position : CYQPoint<int>{};
}

void CYQ_ControlBase::SetPosition(CYQPoint<int> position)
{
    if (!m_record)
        return;
    m_record->position = position;
    RaiseBaseEvent(YQCB_EVENT_POSITION);
}

CYQSize<int> CYQ_ControlBase::GetSize() const
{
    return m_record ? m_record->size : CYQSize<int>{};
}

void CYQ_ControlBase::SetSize(CYQSize<int> size)
{
    if (!m_record)
        return;
    m_record->size = size;
    RaiseBaseEvent(YQCB_EVENT_SIZE);
}

CYQRect<int> CYQ_ControlBase::GetRectangle() const
{
    return m_record ? m_record->rectangle : CYQRect<int>{};
}

void CYQ_ControlBase::SetRectangle(CYQRect<int> rect)
{
    if (!m_record)
        return;
    m_record->rectangle = rect;
    RaiseBaseEvent(YQCB_EVENT_RECTANGLE);
}

bool CYQ_ControlBase::GetRenderFlag() const
{
    return true;
}

unsigned char CYQ_ControlBase::GetRenderByte() const
{
    return 255;
}

void CYQ_ControlBase::SetRenderByte(unsigned char) {}

CYQ_ControlBase::Color CYQ_ControlBase::GetFirstColor() const
{
    return Color(255, 0, 0, 255);
}

void CYQ_ControlBase::SetFirstColor(Color) {}

std::string CYQ_ControlBase::GetControlText() const
{
    return {};
}

void CYQ_ControlBase::SetControlText(std::string) {}

CYQ_ControlBase::Color CYQ_ControlBase::GetSecondColor() const
{
    return Color(0, 0, 0, 255);
}

void CYQ_ControlBase::SetSecondColor(Color) {}

CYQRect<int> CYQ_ControlBase::GetRenderRect() const
{
    return {};
}

void CYQ_ControlBase::SetRenderRect(CYQRect<int>) {}

unsigned CYQ_ControlBase::GetRenderValue() const
{
    return 0;
}

void CYQ_ControlBase::SetRenderValue(unsigned) {}

int CYQ_ControlBase::GetRenderNumber() const
{
    return 0;
}

void CYQ_ControlBase::SetRenderNumber(int) {}

unsigned CYQ_ControlBase::GetFirstControlId() const
{
    return m_record ? m_record->firstControlId : 0xFFFFFFFF;
}

void CYQ_ControlBase::SetFirstControlId(unsigned id)
{
    if (m_record)
        m_record->firstControlId = id;
}

void CYQ_ControlBase::ScaleForDpi(bool keepHeight)
{
    const int dpiX = GetControlBaseDpiX();
    const int dpiY = GetControlBaseDpiY();
    if (!DpiScaling.Get() || (dpiX == 96 && dpiY == 96))
        return;
    const CYQPoint<int> pos = Position.Get();
    Position.Set({MulDiv(pos.x, dpiX, 96), MulDiv(pos.y, dpiY, 96)});
    const CYQSize<int> size = Size.Get();
    if (size.cx < 1 || size.cy < 1)
        return;
    Size.Set({MulDiv(size.cx, dpiX, 96), keepHeight ? size.cy : MulDiv(size.cy, dpiY, 96)});
}
