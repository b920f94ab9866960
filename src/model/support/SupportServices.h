// What the data model's support routines need of the window layer, which sits above the engine
// libraries: releasing the mouse capture, the wait cursor, and measuring texts and windows. The
// application installs the window layer's answers at start-up; until then each slot is a pending
// stand-in that answers as a window layer without windows would (8 pixels a character).
//
// Threads: installed once before other threads run; main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::model
{
struct SupportServices
{
    void (*releaseMouseCapture)();
    // Shows the wait cursor while on (nested calls pair up).
    void (*waitCursor)(bool on);
    // The width in pixels of a text in a window's font (the variable-pitch stock font when
    // the window has none), and the window's client width.
    int32_t (*measureTextWidth)(HWND window, const char* text);
    int32_t (*clientWidth)(HWND window);
    // The width of a text in a font of the system: kFontVariableStock (the variable-pitch stock
    // font) or kFontSystem (the system font, used for a Japanese user interface).
    int32_t (*measureTextInFont)(int32_t font, const char* text);
    // A system metric (SM_CXEDGE 45, SM_CXVSCROLL 2).
    int32_t (*systemMetric)(int32_t index);
};
constexpr int32_t kFontVariableStock = 0;
constexpr int32_t kFontSystem = 1;
} // namespace halmora::model

namespace halmora::seams
{
template <> ServiceTable<model::SupportServices>& Storage<model::SupportServices>();
} // namespace halmora::seams

namespace halmora::model
{
inline const SupportServices& Support()
{
    return seams::Storage<SupportServices>().Get();
}
} // namespace halmora::model
