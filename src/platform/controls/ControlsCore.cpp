// Per-window state, notifications, the parent's colours and painting with Qt's style.
#include "platform/controls/ControlInternal.h"

#include "platform/gdi/GdiSurface.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOption>

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace halmora::controls::detail
{
namespace
{
struct StateTable
{
    std::mutex m;
    std::unordered_map<HWND, std::unique_ptr<ControlState>> states;
};

StateTable& States()
{
    static auto* table = new StateTable;
    return *table;
}
} // namespace

void SetState(HWND hwnd, std::unique_ptr<ControlState> state)
{
    StateTable& t = States();
    std::lock_guard lock(t.m);
    t.states[hwnd] = std::move(state);
}

ControlState* FindState(HWND hwnd)
{
    StateTable& t = States();
    std::lock_guard lock(t.m);
    auto it = t.states.find(hwnd);
    return it == t.states.end() ? nullptr : it->second.get();
}

void ForgetState(HWND hwnd)
{
    std::unique_ptr<ControlState> doomed;
    StateTable& t = States();
    {
        std::lock_guard lock(t.m);
        auto it = t.states.find(hwnd);
        if (it == t.states.end())
            return;
        doomed = std::move(it->second);
        t.states.erase(it);
    }
}

HFONT FontOf(HWND hwnd)
{
    ControlState* s = FindState(hwnd);
    return s && s->font ? s->font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

bool HandleFontMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    ControlState* s = FindState(hwnd);
    if (!s)
        return false;
    if (msg == WM_SETFONT)
    {
        s->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(static_cast<uintptr_t>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        *result = 0;
        return true;
    }
    if (msg == WM_GETFONT)
    {
        *result = reinterpret_cast<LRESULT>(s->font);
        return true;
    }
    return false;
}

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

int IdOf(HWND hwnd) { return GetDlgCtrlID(hwnd); }

void NotifyCommand(HWND control, WORD code)
{
    HWND parent = GetParent(control);
    if (parent)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(IdOf(control)), code),
                     reinterpret_cast<LPARAM>(control));
}

LRESULT NotifyParent(HWND control, UINT code, NMHDR* header)
{
    HWND parent = GetParent(control);
    NMHDR local{};
    if (!header)
        header = &local;
    header->hwndFrom = control;
    header->idFrom = static_cast<UINT_PTR>(IdOf(control));
    header->code = code;
    return parent ? SendMessageA(parent, WM_NOTIFY, static_cast<WPARAM>(header->idFrom), reinterpret_cast<LPARAM>(header))
                  : 0;
}

HBRUSH ParentColors(HWND control, HDC dc, UINT ctlColorMessage)
{
    HWND parent = GetParent(control);
    LRESULT brush = parent ? SendMessageA(parent, ctlColorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control))
                           : 0;
    if (!brush)
        brush = DefWindowProcA(parent ? parent : control, ctlColorMessage, reinterpret_cast<WPARAM>(dc),
                               reinterpret_cast<LPARAM>(control));
    return reinterpret_cast<HBRUSH>(brush);
}

COLORREF BrushColor(HBRUSH brush)
{
    const auto value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= 31)
        return GetSysColor(static_cast<int>(value - 1));
    LOGBRUSH lb{};
    if (brush && GetObjectA(brush, sizeof lb, &lb) == sizeof lb && lb.lbStyle != BS_NULL)
        return lb.lbColor;
    return GetSysColor(COLOR_3DFACE);
}

char32_t MnemonicOf(const std::string& text)
{
    const QString q = ToQ(text);
    for (int i = 0; i + 1 < q.size(); ++i)
    {
        if (q[i] != QLatin1Char('&'))
            continue;
        if (q[i + 1] == QLatin1Char('&'))
        {
            ++i;
            continue;
        }
        const QString ch = q.mid(i + 1, q[i + 1].isHighSurrogate() ? 2 : 1).toLower();
        return ch.toUcs4().value(0);
    }
    return 0;
}

QString ToQ(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

std::string FromQ(const QString& text) { return text.toStdString(); }

std::string WindowText(HWND hwnd)
{
    const int n = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(std::max(0, n)) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

double DisplayScale() { return halmora::gdi::ScreenDpi() / 96.0; }

QStyle* Style() { return QApplication::style(); }

ControlPaint::ControlPaint(HWND hwnd) : hwnd_(hwnd)
{
    GetClientRect(hwnd, &client_);
    dc_ = BeginPaint(hwnd, &ps_);
    const RECT& r = ps_.rcPaint;
    region_ = QRegion(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

ControlPaint::~ControlPaint()
{
    if (painter_.isActive())
        painter_.end();
    if (dc_)
        EndPaint(hwnd_, &ps_);
}

HDC ControlPaint::Dc()
{
    if (painter_.isActive())
        painter_.end();
    return dc_;
}

QPainter& ControlPaint::Painter()
{
    if (!painter_.isActive())
    {
        QImage* surface = halmora::win::WindowSurface(hwnd_);
        if (surface && painter_.begin(surface))
        {
            painter_.setClipRegion(region_);
            const double k = DisplayScale();
            painter_.scale(k, k);
            painter_.setRenderHint(QPainter::Antialiasing, true);
        }
    }
    return painter_;
}

QRectF ControlPaint::Logical(const RECT& r) const
{
    const double k = DisplayScale();
    return QRectF(r.left / k, r.top / k, (r.right - r.left) / k, (r.bottom - r.top) / k);
}

QRect ControlPaint::LogicalRect(const RECT& r) const { return Logical(r).toRect(); }

void FillOption(QStyleOption& option, HWND hwnd, const QRect& logicalRect)
{
    option.rect = logicalRect;
    option.palette = QApplication::palette();
    option.state = QStyle::State_None;
    if (IsWindowEnabled(hwnd))
        option.state |= QStyle::State_Enabled;
    else
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    if (GetFocus() == hwnd)
        option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
    option.direction = Qt::LeftToRight;
}

int DrawControlText(HDC dc, HWND hwnd, const std::string& text, RECT rect, UINT format, COLORREF color)
{
    HGDIOBJ oldFont = SelectObject(dc, FontOf(hwnd));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColor = SetTextColor(dc, color);
    const int h = DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
    return h;
}
} // namespace halmora::controls::detail
