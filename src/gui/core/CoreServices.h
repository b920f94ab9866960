// What the control library's core asks of libraries above it and of the font library, one
// table per owner (the program's one table mechanism, platform/base/ServiceTable.h). The skinned
// control classes, the graphics library and the font library's stand-in install their functions
// at start-up (src/app); until then each slot is a pending stand-in (pending.cpp).
// User-interface thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

class CYQ_DIBList;

namespace halmora::gui
{
// The skinned control classes.
struct ControlClassServices
{
    // Copy the control classes' default font out of and into their store.
    void (*getDefaultLogFont)(LOGFONTA* font);
    void (*setDefaultLogFont)(const LOGFONTA* font);
    // Sets the control classes' shared switch (old systems; text-overflow marking) and
    // returns its previous value.
    BYTE (*setOldSystemSwitch)(BYTE on);
    BYTE (*getOldSystemSwitch)();
    // Replaces a font's face and character set by those the user-interface language needs
    // (when that substitution is active and the font names a face); whether it changed.
    bool (*adaptFontToUiLanguage)(LOGFONTA* font);
    // Shows a skinned combo box through its own show operation (its drop-down part with it);
    // -1 when the window is no skinned combo box, else the platform's answer.
    int (*showSkinnedComboBox)(HWND window, int showCommand);
};

// The graphics library: the process-wide bitmap list that the library's utility object owns.
struct GraphicsServices
{
    CYQ_DIBList* (*createBitmapList)();
    void (*destroyBitmapList)(CYQ_DIBList* list);
};

// The font library: which face is the maker's corporate font, and whether it is installed.
struct FontLibraryServices
{
    bool (*isCorporateFont)(const char* face);
    bool (*isCorporateFontAvailable)();
};

} // namespace halmora::gui

namespace halmora::seams
{
template <> ServiceTable<gui::ControlClassServices>& Storage<gui::ControlClassServices>();
template <> ServiceTable<gui::GraphicsServices>& Storage<gui::GraphicsServices>();
template <> ServiceTable<gui::FontLibraryServices>& Storage<gui::FontLibraryServices>();
} // namespace halmora::seams

namespace halmora::gui
{
inline const ControlClassServices& ControlClasses()
{
    return seams::Storage<ControlClassServices>().Get();
}
inline const GraphicsServices& Graphics()
{
    return seams::Storage<GraphicsServices>().Get();
}
inline const FontLibraryServices& FontLibrary()
{
    return seams::Storage<FontLibraryServices>().Get();
}
} // namespace halmora::gui
