// Neighbours of the control library's core that are not built yet. Each slot's stand-in logs
// once and answers what its callers can live with: no default font change, fonts kept as they are, no bitmap list (its
// users check for none), and no corporate font (every face counts as usable).
#include "gui/core/ControlTemplateCache.h"
#include "gui/core/CoreServices.h"

#include "platform/base/Pending.h"

#include <cstring>

namespace halmora::gui
{
namespace
{
// The default font of the control classes lives with them; without them it stays empty.
void PendingGetDefaultLogFont(LOGFONTA* font)
{
    HALMORA_PENDING("GetDefaultLogFont");
    if (font)
        std::memset(font, 0, sizeof *font);
}

void PendingSetDefaultLogFont(const LOGFONTA*)
{
    HALMORA_PENDING("SetDefaultLogFont");
}

BYTE PendingSetOldSystemSwitch(BYTE)
{
    HALMORA_PENDING("SetOldSystemSwitch");
    return 0;
}

BYTE PendingGetOldSystemSwitch()
{
    HALMORA_PENDING("GetOldSystemSwitch");
    return 0;
}

bool PendingAdaptFontToUiLanguage(LOGFONTA*)
{
    HALMORA_PENDING("AdaptFontCharset");
    return false;
}

int PendingShowSkinnedComboBox(HWND, int)
{
    HALMORA_PENDING("CYQ_ComboBox::ShowControl");
    return -1; // no skinned combo boxes yet: every window is shown through the platform
}

CYQ_DIBList* PendingCreateBitmapList()
{
    HALMORA_PENDING("CYQ_DIBList::CYQ_DIBList");
    return nullptr;
}

void PendingDestroyBitmapList(CYQ_DIBList*)
{
    HALMORA_PENDING("CYQ_DIBList::~CYQ_DIBList");
}

bool PendingIsCorporateFont(const char*)
{
    HALMORA_PENDING("CFentrolFont::IsOnyraFont");
    return false;
}

bool PendingIsCorporateFontAvailable()
{
    HALMORA_PENDING("CFentrolFont::IsOnyraFontAvailable");
    return false;
}

// Constant-initialised: a slot is valid before any other static object runs.
constinit seams::ServiceTable<ControlClassServices> gControlClassServices{ControlClassServices{
    PendingGetDefaultLogFont, PendingSetDefaultLogFont, PendingSetOldSystemSwitch, PendingGetOldSystemSwitch,
    PendingAdaptFontToUiLanguage, PendingShowSkinnedComboBox}};
constinit seams::ServiceTable<GraphicsServices> gGraphicsServices{
    GraphicsServices{PendingCreateBitmapList, PendingDestroyBitmapList}};
constinit seams::ServiceTable<FontLibraryServices> gFontLibraryServices{
    FontLibraryServices{PendingIsCorporateFont, PendingIsCorporateFontAvailable}};
const seams::TableRegistration<ControlClassServices> gControlClassRegistration{"ControlClassServices"};
const seams::TableRegistration<GraphicsServices> gGraphicsRegistration{"GraphicsServices"};
const seams::TableRegistration<FontLibraryServices> gFontLibraryRegistration{"FontLibraryServices"};
} // namespace
} // namespace halmora::gui

namespace halmora::seams
{
template <> ServiceTable<gui::ControlClassServices>& Storage<gui::ControlClassServices>()
{
    return gui::gControlClassServices;
}
template <> ServiceTable<gui::GraphicsServices>& Storage<gui::GraphicsServices>()
{
    return gui::gGraphicsServices;
}
template <> ServiceTable<gui::FontLibraryServices>& Storage<gui::FontLibraryServices>()
{
    return gui::gFontLibraryServices;
}
} // namespace halmora::seams


// The template loaders are not built: no template file loads yet.
bool CYQControlTemplateCacheEntry::Load(const char*, const char*)
{
    HALMORA_PENDING("CYQControlTemplateCacheEntry::Load");
    return false;
}
