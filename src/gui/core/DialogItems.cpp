#include "gui/core/DialogItems.h"

#include "gui/core/CoreServices.h"
#include "gui/core/GuiUtils.h"

#include "platform/controls/Dialogs.h"
#include "platform/menus/Menus.h"
#include "platform/msg/MessageQueue.h"
#include "platform/win/WinWindows.h"

#include <cstring>

namespace
{
bool ItemWindowUsable(HWND hwnd)
{
    return hwnd && ::IsWindow(hwnd);
}
} // namespace

uint32_t GetFreeDlgCtrlId(HWND parent)
{
    if (!ItemWindowUsable(parent))
        return 0;
    uint32_t id = GetFirstCandidateControlId();
    while (id < 0xE000 && ::GetDlgItem(parent, static_cast<int>(id)))
        ++id;
    return id;
}

void EnableDlgItems(HWND dialog, bool enable, std::initializer_list<int> ids)
{
    if (!ItemWindowUsable(dialog))
        return;
    for (int id : ids)
        if (HWND item = ::GetDlgItem(dialog, id))
            ::EnableWindow(item, enable ? TRUE : FALSE);
}

void ShowDlgItems(HWND dialog, int showCommand, std::initializer_list<int> ids)
{
    if (!ItemWindowUsable(dialog))
        return;
    for (int id : ids)
        if (HWND item = ::GetDlgItem(dialog, id))
            ShowWindowChecked(item, showCommand);
}

bool SetDlgItemTextChecked(HWND window, int id, const char* text)
{
    if (!ItemWindowUsable(window))
        return false;
    return ::SetDlgItemTextA(window, id, text ? text : "") != FALSE;
}

bool ShowWindowChecked(HWND window, int showCommand)
{
    if (!ItemWindowUsable(window))
        return false;
    const int skinned = halmora::gui::ControlClasses().showSkinnedComboBox(window, showCommand);
    if (skinned >= 0)
        return true;
    ::ShowWindow(window, showCommand);
    return true;
}

bool GetDlgItemRect(HWND window, int id, RECT* out)
{
    if (!out || !ItemWindowUsable(window))
        return false;
    HWND item = ::GetDlgItem(window, id);
    if (!ItemWindowUsable(item))
        return false;
    ::GetWindowRect(item, out);
    POINT pts[2] = {{out->left, out->top}, {out->right, out->bottom}};
    ::MapWindowPoints(nullptr, window, pts, 2);
    *out = RECT{pts[0].x, pts[0].y, pts[1].x, pts[1].y};
    return true;
}

bool AdjustRectForWindow(HWND window, RECT* rect)
{
    if (!rect || !ItemWindowUsable(window))
        return false;
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(window, GWL_EXSTYLE));
    const BOOL hasMenu = !(style & WS_CHILD) && ::GetMenu(window) != nullptr;
    return ::AdjustWindowRectEx(rect, style, hasMenu, exStyle) != FALSE;
}

std::string GetLongestToken(const char* text, const char* delimiters)
{
    if (!text)
        return {};
    const std::string_view all(text);
    const std::string_view delims(delimiters ? delimiters : "");
    std::string_view best;
    size_t pos = 0;
    while (pos <= all.size())
    {
        size_t end = all.find_first_of(delims, pos);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string_view token = all.substr(pos, end - pos);
        if (token.size() > best.size())
            best = token;
        pos = end + 1;
    }
    return std::string(best);
}

bool GetNthField(const char* text, char* out, size_t outSize, const char* separator, int n)
{
    if (!text || !out || outSize == 0 || !separator || !*separator || n < 1)
        return false;
    const std::string_view all(text);
    const std::string_view sep(separator);
    if (all.find(sep) == std::string_view::npos)
        return false;
    size_t start = 0;
    for (int field = 1; field < n; ++field)
    {
        const size_t next = all.find(sep, start);
        if (next == std::string_view::npos)
            return false;
        start = next + sep.size();
    }
    size_t end = all.find(sep, start);
    if (end == std::string_view::npos)
        end = all.size();
    const size_t length = std::min(end - start, outSize - 1);
    std::memcpy(out, all.data() + start, length);
    out[length] = '\0';
    return true;
}

bool GetNthFieldInt(const char* text, int32_t* out, const char* separator, int n)
{
    char field[512] = {};
    if (!out || !GetNthField(text, field, sizeof field, separator, n))
        return false;
    *out = DecimalValueOf(field);
    return true;
}

std::string PaddedNumber(char fill, int width, int32_t value)
{
    if (width <= 0)
        return {};
    std::string result(static_cast<size_t>(width), fill);
    const std::string digits = std::to_string(value);
    if (digits.size() <= result.size())
        result.replace(result.size() - digits.size(), digits.size(), digits);
    return result;
}

void MarkTextOverflow(HDC dc, const RECT& rect, const char* text, UINT format, CWnd*)
{
    if (!dc || !text)
        return;
    RECT measured = rect;
    ::DrawTextA(dc, text, -1, &measured, format | DT_CALCRECT);
    if (!halmora::gui::ControlClasses().getOldSystemSwitch())
        return;
    if (measured.right - measured.left <= rect.right - rect.left &&
        measured.bottom - measured.top <= rect.bottom - rect.top)
        return;
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
    ::FillRect(dc, &rect, red);
    RECT inside = rect;
    ::InflateRect(&inside, -3, -3);
    ::FillRect(dc, &inside, white);
    ::DeleteObject(red);
    ::DeleteObject(white);
    // Naming the control needs its skinned dialog's designer; no control sits on one yet.
}
