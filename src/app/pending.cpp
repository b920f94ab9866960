// Parts of the main frame whose owners are not built yet. Each logs once and answers what its
// callers rely on.
#include "app/AppDialogs.h"
#include "app/AppPrompts.h"

#include "platform/base/Pending.h"

namespace halmora::app
{
// The class library's common file dialog is being built beside this; until it joins, the
// choice is cancelled (the caller's folder and name stay as they were).
model::PromptAnswer RunFileDialog(const model::PromptRequest&)
{
    HALMORA_PENDING("CFileDialog");
    model::PromptAnswer cancelled;
    cancelled.result = 0;
    return cancelled;
}

bool ChooseColorDialog(COLORREF&)
{
    HALMORA_PENDING("ChooseColorDialog");
    return false;
}

bool BrowseForFolderDialog(UINT, const char*, const char*, std::string&)
{
    HALMORA_PENDING("BrowseForFolderDialog");
    return false;
}
} // namespace halmora::app
