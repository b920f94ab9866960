#include "effects/EffectEditor.h"

IEffectEditorWindow* EffectEditorBlock::Attach(IEffectEditorWindow* window, IEffectEditorWindow** ownerSlot,
                                               int32_t kind, bool restore)
{
    IEffectEditorWindow* previous = window_;
    window_ = window;
    kind_ = kind;
    if (ownerSlot != nullptr)
        ownerSlot_ = ownerSlot;
    if (ownerSlot_ != nullptr)
        *ownerSlot_ = window;
    if (!restore || window == nullptr || !HasPosition())
        return previous;
    EditorRect r = window->GetNormalPlacement();
    const int32_t width = r.right - r.left;
    const int32_t height = r.bottom - r.top;
    r = EditorRect{x_, y_, x_ + width, y_ + height};
    // Keep it on the work area: top, left, then bottom and right, so that for a window larger
    // than the area the bottom and right edges win.
    const EditorRect area = window->GetWorkArea();
    if (r.top < area.top)
        r = EditorRect{r.left, area.top, r.right, area.top + height};
    if (r.left < area.left)
        r = EditorRect{area.left, r.top, area.left + width, r.bottom};
    if (r.bottom > area.bottom)
        r = EditorRect{r.left, area.bottom - height, r.right, area.bottom};
    if (r.right > area.right)
        r = EditorRect{area.right - width, r.top, area.right, r.bottom};
    window->SetNormalPlacement(r);
    window->Repaint();
    return previous;
}

int32_t EffectEditorBlock::StorePosition(int32_t x, int32_t y)
{
    if (x != kEditorPositionNotSet && y != kEditorPositionNotSet)
    {
        x_ = x;
        y_ = y;
        return 0;
    }
    if (window_ == nullptr)
        return -2;
    const EditorRect r = window_->GetNormalPlacement();
    x_ = r.left;
    y_ = r.top;
    return 0;
}

void EffectEditorBlock::GetPosition(int32_t* x, int32_t* y) const
{
    if (x != nullptr)
        *x = x_;
    if (y != nullptr)
        *y = y_;
}

void EffectEditorBlock::Clear()
{
    window_ = nullptr;
    x_ = y_ = kEditorPositionNotSet;
    kind_ = -1;
    extra_ = 0;
}

int32_t EffectEditorBlock::Refresh()
{
    if (!IsVisible())
        return -2;
    window_->Repaint();
    return 0;
}

void EffectEditorBlock::SendUpdate(int32_t value)
{
    if (kind_ == 3 && IsVisible() && value >= 0)
        window_->SendMessage(kEditorUpdateMessage, 0, value);
}

void EffectEditorBlock::SendRefresh()
{
    if (kind_ == 3 && IsVisible())
        window_->SendMessage(kEditorRefreshMessage, 0, 0);
}

int32_t EffectEditorBlock::TakeFrom(EffectEditorBlock* other)
{
    if (other == nullptr)
        return -2;
    window_ = other->window_;
    kind_ = other->kind_;
    extra_ = other->extra_;
    ownerSlot_ = nullptr;
    if (other->ownerSlot_ != nullptr)
        *other->ownerSlot_ = nullptr;
    other->ownerSlot_ = nullptr;
    other->Clear();
    return 0;
}

bool EffectEditorBlock::Close(std::string* title)
{
    if (window_ == nullptr)
        return false;
    StorePosition();
    if (window_->IsVisible())
    {
        if (title != nullptr)
            *title = window_->GetTitle();
        window_->CloseWithOk();
    }
    const bool closed = !window_->IsWindowAlive() || !window_->IsVisible();
    if (!window_->IsWindowAlive())
    {
        if (ownerSlot_ != nullptr && *ownerSlot_ == window_)
            *ownerSlot_ = nullptr;
        window_ = nullptr;
    }
    return closed;
}
