#include "gui/core/DialogFont.h"

#include "gui/core/GuiUtils.h"

namespace
{
// Mode 0 substitutes on the systems whose language kind has a bit here: East-Asian ones.
constexpr int32_t kDialogFontSystemMask = 2;
} // namespace

bool SubstituteDialogFont(LPCSTR* resourceName, std::unique_ptr<halmora::res::DialogTemplate>* templateCopy,
                          const void** initData, const void** initResource)
{
    return SubstituteDialogFont(resourceName, templateCopy, initData, initResource,
                                halmora::res::ProgramResources());
}

bool SubstituteDialogFont(LPCSTR* resourceName, std::unique_ptr<halmora::res::DialogTemplate>* templateCopy,
                          const void** initData, const void** initResource,
                          const halmora::res::ResourceScripts& scripts)
{
    if (!resourceName || !*resourceName || !templateCopy)
        return false;
    const int32_t mode = GetDialogFontMode();
    if (mode == -1 || (mode == 0 && !(GetSystemLanguageKind() & kDialogFontSystemMask)))
        return false;
    const halmora::res::DialogTemplate* original =
        scripts.FindDialog(halmora::res::ResourceName::From(*resourceName));
    if (!original)
        return false;
    auto copy = std::make_unique<halmora::res::DialogTemplate>(*original);
    copy->hasFont = true;
    copy->face = GetDialogFontName();
    copy->pointSize = static_cast<WORD>(GetDialogFontSize());
    *templateCopy = std::move(copy);
    if (initData)
        *initData = nullptr;
    if (initResource)
        *initResource = nullptr;
    *resourceName = nullptr;
    return true;
}
