#include "model/ui/TextFitting.h"
#include "osal/UiLanguage.h"

#include "model/base/PathRoutines.h"
#include "osal/seams/AppServices.h"
#include "platform/gdi/Gdi.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WinMessages.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinWindows.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A text's width in a font through the window layer's drawing (the stock variable-pitch font
// when none is given); 8 pixels a character when no device context can be had.
int32_t TextWidthIn(HWND window, HFONT font, const char* text)
{
    if (!text || !*text)
        return 0;
    HDC dc = GetDC(window);
    if (!dc)
        return static_cast<int32_t>(std::strlen(text)) * 8;
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(ANSI_VAR_FONT));
    SIZE size{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return size.cx;
}

// In the window's own font, else the stock variable-pitch font.
int32_t WindowTextWidth(HWND window, const char* text)
{
    HFONT font = window ? reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
    return TextWidthIn(window, font, text);
}

int32_t ClientWidth(HWND window)
{
    RECT rect{};
    return window && GetClientRect(window, &rect) ? rect.right - rect.left : 0;
}
} // namespace

void FitTextToWindow(HWND window, char* text)
{
    if (!text)
        return;
    const int32_t room = ClientWidth(window) - 2;
    size_t length = std::strlen(text);
    if (WindowTextWidth(window, text) <= room)
        return;
    // The buffer holds the text plus three characters, so the dots always fit.
    while (length > 0)
    {
        --length;
        // Cut on a character boundary: never leave half of a UTF-8 sequence.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        std::memcpy(text + length, "...", 4);
        if (WindowTextWidth(window, text) <= room)
            return;
    }
}

void DrawEllipsisText(HWND window, char* path, int32_t width)
{
    constexpr size_t kEllipsisCapacity = 272; // 271 characters and the terminator
    if (!path)
        return;
    if (width == 0)
        width = ClientWidth(window);
    const std::string original = path;
    const std::string prefix = original.substr(0, PathDriveLength(original.c_str())) + PathSeparatorOf(original.c_str());
    std::string text = original;
    size_t position = prefix.size();
    while (WindowTextWidth(window, text.c_str()) > width && position < original.size())
    {
        ++position;
        const size_t sep = original.find_first_of("/\\", position);
        if (sep != std::string::npos && sep + 1 < original.size())
            position = sep;
        text = prefix + "..." + original.substr(position) + " ";
    }
    std::snprintf(path, kEllipsisCapacity, "%s", text.c_str());
}

void FitComboDropWidth(HWND combo)
{
    constexpr UINT kCbGetCount = 0x146;
    constexpr UINT kCbGetLbText = 0x148;
    constexpr UINT kCbGetLbTextLen = 0x149;
    constexpr UINT kCbSetDroppedWidth = 0x160;
    if (!combo || !IsWindow(combo))
        return;
    const LRESULT count = SendMessageA(combo, kCbGetCount, 0, 0);
    if (count <= 0)
        return;
    // A Japanese user interface measures in the system font.
    HFONT font = static_cast<HFONT>(GetStockObject(halmora::osal::IsJapaneseUI() ? SYSTEM_FONT : ANSI_VAR_FONT));
    int32_t widest = 0;
    std::vector<char> text;
    for (LRESULT i = 0; i < count; ++i)
    {
        const LRESULT length = SendMessageA(combo, kCbGetLbTextLen, static_cast<WPARAM>(i), 0);
        if (length < 0)
            continue;
        text.assign(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(combo, kCbGetLbText, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.back() = '\0';
        const int32_t width = TextWidthIn(nullptr, font, text.data());
        if (width > widest)
            widest = width;
    }
    const int32_t scaled = static_cast<int32_t>(widest * halmora::seams::App().programDpi() / 96.0 + 0.1);
    const int32_t drop = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL) + scaled;
    SendMessageA(combo, kCbSetDroppedWidth, static_cast<WPARAM>(drop), 0);
}
