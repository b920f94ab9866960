#include "platform/controls/MessageBox.h"

#include "platform/controls/Button.h"
#include "platform/controls/ControlInternal.h"
#include "platform/controls/Static.h"

#include "platform/base/CrtString.h"
#include "platform/res/ResourceScript.h"
#include "platform/win/WinMetrics.h"

#include <algorithm>
#include <vector>

namespace
{
struct BoxButton
{
    int id;
    const char* text;
};

std::vector<BoxButton> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    case MB_CANCELTRYCONTINUE: return {{IDCANCEL, "Cancel"}, {IDTRYAGAIN, "&Try Again"}, {IDCONTINUE, "&Continue"}};
    default: return {{IDOK, "OK"}};
    }
}

LPCSTR IconOf(UINT type)
{
    switch (type & MB_ICONMASK)
    {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

struct BoxData
{
    UINT type;
    int defaultId;
    HWND owner;
    HICON icon;
};

INT_PTR BoxProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg)
    {
    case WM_INITDIALOG:
    {
        auto* data = reinterpret_cast<BoxData*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, lParam);
        if (data->icon)
            SendDlgItemMessageA(dlg, 20, STM_SETICON, reinterpret_cast<WPARAM>(data->icon), 0);
        SendMessageA(dlg, DM_SETDEFID, static_cast<WPARAM>(data->defaultId), 0);
        SetFocus(GetDlgItem(dlg, data->defaultId));
        return FALSE;
    }
    case WM_COMMAND:
    {
        const int id = LOWORD(wParam);
        auto* data = reinterpret_cast<BoxData*>(GetWindowLongPtrA(dlg, DWLP_USER));
        if (id == IDHELP)
        {
            if (data && data->owner)
                SendMessageA(data->owner, WM_HELP, 0, 0);
            return TRUE;
        }
        if (id == IDCANCEL && !GetDlgItem(dlg, IDCANCEL))
        {
            // Escape: the only button of an OK box answers; otherwise the box stays.
            if (data && (data->type & MB_TYPEMASK) == MB_OK)
                EndDialog(dlg, IDOK);
            return TRUE;
        }
        if (GetDlgItem(dlg, id))
            EndDialog(dlg, id);
        return TRUE;
    }
    default: return FALSE;
    }
}
} // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    InitCommonControls();
    const std::string message = text ? text : "";
    std::vector<BoxButton> buttons = ButtonsOf(type);
    if (type & MB_HELP)
        buttons.push_back({IDHELP, "Help"});
    const size_t defIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);

    // Sizes in dialog units from the box's font (8 points, the dialog face).
    HFONT font = CreateFontA(-MulDiv(8, halmora::gdi::ScreenDpi(), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                             0, 0, 0, "MS Shell Dlg");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE alphabet{};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int baseX = (alphabet.cx / 26 + 1) / 2, baseY = tm.tmHeight;
    RECT textRect{0, 0, GetSystemMetrics(SM_CXSCREEN) * 3 / 5, 0};
    DrawTextA(dc, message.c_str(), static_cast<int>(message.size()), &textRect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    auto dluX = [&](int px) { return static_cast<short>((px * 4 + baseX - 1) / baseX); };
    auto dluY = [&](int px) { return static_cast<short>((px * 8 + baseY - 1) / baseY); };

    halmora::res::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    if (type & (MB_SYSTEMMODAL | MB_TOPMOST))
        t.exStyle |= WS_EX_TOPMOST;
    t.caption = caption ? caption : "Error";
    t.hasFont = true;
    t.pointSize = 8;
    t.face = "MS Shell Dlg";
    const bool hasIcon = IconOf(type) != nullptr;
    const short margin = 10, iconSize = 21, buttonWidth = 50, buttonHeight = 14, gap = 4;
    const short textLeft = static_cast<short>(margin + (hasIcon ? iconSize + 8 : 0));
    const short textWidth = std::max<short>(dluX(textRect.right), 20);
    const short textHeight = std::max<short>(dluY(textRect.bottom), 8);
    const short bodyHeight = std::max<short>(textHeight, hasIcon ? iconSize : 0);
    const short rowWidth = static_cast<short>(buttons.size() * buttonWidth + (buttons.size() - 1) * gap);
    t.cx = static_cast<short>(std::max<int>(textLeft + textWidth + margin, rowWidth + 2 * margin));
    t.cy = static_cast<short>(margin + bodyHeight + margin + buttonHeight + 7);
    if (hasIcon)
        t.items.push_back({"", 0, 20, "Static", WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0, margin, margin, iconSize, iconSize});
    t.items.push_back({message, 0, kMessageBoxTextId, "Static",
                       WS_CHILD | WS_VISIBLE | SS_NOPREFIX | ((type & MB_RIGHT) ? SS_RIGHT : SS_LEFT), 0, 0, textLeft,
                       static_cast<short>(margin + (bodyHeight - textHeight) / 2), textWidth, textHeight});
    short x = static_cast<short>((t.cx - rowWidth) / 2);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0u) |
                            (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        t.items.push_back({buttons[i].text, 0, buttons[i].id, "Button", style, 0, 0, x,
                           static_cast<short>(t.cy - buttonHeight - 7), buttonWidth, buttonHeight});
        x = static_cast<short>(x + buttonWidth + gap);
    }

    HICON icon = hasIcon ? LoadIconA(nullptr, IconOf(type)) : nullptr;
    BoxData data{type, buttons[defIndex].id, owner, icon};
    if (type & MB_ICONMASK)
        MessageBeep(type & MB_ICONMASK);
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, &t, owner, &BoxProc, reinterpret_cast<LPARAM>(&data));
    if (icon)
        DestroyIcon(icon);
    return result < 0 ? 0 : static_cast<int>(result);
}
