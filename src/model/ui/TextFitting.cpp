#include "model/ui/TextFitting.h"
#include "osal/UiLanguage.h"

#include "model/base/PathRoutines.h"
#include "model/support/SupportServices.h"
#include "osal/seams/AppServices.h"
#include "platform/msg/MessageQueue.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

void FitTextToWindow(HWND window, char* text)
{
    if (!text)
        return;
    const int32_t room = halmora::model::Support().clientWidth(window) - 2;
    size_t length = std::strlen(text);
    if (halmora::model::Support().measureTextWidth(window, text) <= room)
        return;
    // The buffer holds the text plus three characters, so the dots always fit.
    while (length > 0)
    {
        --length;
        // Cut on a character boundary: never leave half of a UTF-8 sequence.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
        std::memcpy(text + length, "...", 4);
        if (halmora::model::Support().measureTextWidth(window, text) <= room)
            return;
    }
}

void DrawEllipsisText(HWND window, char* path, int32_t width)
{
    constexpr size_t kEllipsisCapacity = 272; // 271 characters and the terminator
    if (!path)
        return;
    const auto& support = halmora::model::Support();
    if (width == 0)
        width = support.clientWidth(window);
    const std::string original = path;
    const std::string prefix = original.substr(0, PathDriveLength(original.c_str())) + PathSeparatorOf(original.c_str());
    std::string text = original;
    size_t position = prefix.size();
    while (support.measureTextWidth(window, text.c_str()) > width && position < original.size())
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
    constexpr int32_t kSmCxVScroll = 2;
    constexpr int32_t kSmCxEdge = 45;
    if (!combo || !IsWindow(combo))
        return;
    const LRESULT count = SendMessageA(combo, kCbGetCount, 0, 0);
    if (count <= 0)
        return;
    const auto& support = halmora::model::Support();
    const int32_t font = halmora::osal::IsJapaneseUI() ? halmora::model::kFontSystem : halmora::model::kFontVariableStock;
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
        const int32_t width = support.measureTextInFont(font, text.data());
        if (width > widest)
            widest = width;
    }
    const int32_t scaled = static_cast<int32_t>(widest * halmora::seams::App().programDpi() / 96.0 + 0.1);
    const int32_t drop = 2 * support.systemMetric(kSmCxEdge) + support.systemMetric(kSmCxVScroll) + scaled;
    SendMessageA(combo, kCbSetDroppedWidth, static_cast<WPARAM>(drop), 0);
}
