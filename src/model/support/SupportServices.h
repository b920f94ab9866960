// What the data model's support routines need of the window layer, which sits above the engine
// libraries: releasing the mouse capture, the wait cursor, the foreground test, and measuring texts and windows.
// The defaults answer as a window layer without windows would (8 pixels a character).
//
// Threads: installed once before other threads run; read without a lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::model
{
struct SupportServices
{
    void (*releaseMouseCapture)(); // default nothing
    // Shows the wait cursor while on (nested calls pair up). Default nothing.
    void (*waitCursor)(bool on);
    // The width in pixels of a text in a window's font (the variable-pitch stock font when
    // the window has none), and the window's client width. Default: 8 pixels a character
    // and a client width of 0.
    int32_t (*measureTextWidth)(HWND window, const char* text);
    int32_t (*clientWidth)(HWND window);
    // The width of a text in a font of the system: kFontVariableStock (the variable-pitch stock
    // font) or kFontSystem (the system font, used for a Japanese user interface). Default: 8
    // pixels a character.
    int32_t (*measureTextInFont)(int32_t font, const char* text);
    // A system metric (SM_CXEDGE 45, SM_CXVSCROLL 2). Default: the window layer's values, 2
    // and 17.
    int32_t (*systemMetric)(int32_t index);
};
constexpr int32_t kFontVariableStock = 0;
constexpr int32_t kFontSystem = 1;

const SupportServices& Support();
// Installs new services (a null member keeps its default) and returns the previous set.
SupportServices InstallSupportServices(const SupportServices& services);
SupportServices DefaultSupportServices();
} // namespace halmora::model
