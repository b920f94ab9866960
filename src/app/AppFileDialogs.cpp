// The main frame's file, colour and folder dialogs over the class library's common dialogs.
// Every file requester of the engine reaches the file dialog through the prompt seam.
#include "app/AppDialogs.h"
#include "app/AppPrompts.h"
#include "app/MainFrame.h"

#include "model/base/Prompts.h"
#include "osal/ProgramText.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/CommonDialogs.h"

#include <cstring>
#include <string>
#include <vector>

namespace halmora::app
{
namespace
{
// The requester's option bits that are the system dialog's own; the program's own bits (save,
// ask before overwriting) are not passed on.
constexpr DWORD kFileDialogFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ALLOWMULTISELECT |
                                   OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
constexpr size_t kFileDialogBuffer = 65536;

CWnd* AppDialogParent()
{
    const HWND frame = GetMainFrameHwnd();
    return frame != nullptr ? CWnd::FromHandle(frame) : nullptr;
}
} // namespace

model::PromptAnswer RunFileDialog(const model::PromptRequest& request)
{
    model::PromptAnswer answer;
    const bool save = request.boxType == 1;
    DWORD flags = (request.options & kFileDialogFlags) | OFN_EXPLORER;
    if (!save)
        flags &= ~OFN_OVERWRITEPROMPT;
    CFileDialog dialog(save ? FALSE : TRUE, nullptr, nullptr, flags,
                       request.filter.empty() ? nullptr : request.filter.c_str(), AppDialogParent());
    std::vector<char> file(kFileDialogBuffer, '\0');
    std::strncpy(file.data(), request.name.c_str(), file.size() - 1);
    dialog.m_ofn.lpstrFile = file.data();
    dialog.m_ofn.nMaxFile = static_cast<DWORD>(file.size());
    dialog.m_ofn.lpstrInitialDir = request.folder.empty() ? nullptr : request.folder.c_str();
    dialog.m_ofn.lpstrTitle = request.captions[0].empty() ? nullptr : request.captions[0].c_str();
    dialog.m_ofn.nFilterIndex = request.filterIndex > 0 ? static_cast<DWORD>(request.filterIndex) : 1;
    if (dialog.DoModal() != IDOK)
        return answer;
    answer.result = 1;
    answer.filterIndex = static_cast<int32_t>(dialog.m_ofn.nFilterIndex);
    answer.optionValue = request.optionValue;
    if (flags & OFN_ALLOWMULTISELECT)
    {
        // One path, or the folder and each name, every one ended by a zero, then an empty name.
        std::vector<std::string> parts;
        for (size_t at = 0; at < file.size() && file[at] != '\0';)
        {
            parts.emplace_back(file.data() + at);
            at += parts.back().size() + 1;
        }
        if (parts.size() == 1)
            answer.path = parts[0];
        else
            for (const std::string& part : parts)
                answer.path.append(part).push_back('\0');
    }
    else
        answer.path = static_cast<const char*>(dialog.GetPathName());
    return answer;
}

bool ChooseColorDialog(COLORREF& colour)
{
    CZoneOfModalDialog zone;
    CColorDialog dialog(colour == static_cast<COLORREF>(-1) ? 0 : colour, CC_FULLOPEN, AppDialogParent());
    if (dialog.DoModal() != IDOK)
        return false;
    colour = dialog.GetColor();
    return true;
}

bool BrowseForFolderDialog(UINT titleId, const char* caption, const char* startFolder, std::string& chosen)
{
    CZoneOfModalDialog zone;
    char name[MAX_PATH] = {};
    std::string title = GetProgramText(titleId, "");
    if (caption != nullptr && *caption != '\0')
        title = title.empty() ? caption : title + "\n" + caption;
    BROWSEINFOA info{};
    info.hwndOwner = GetMainFrameHwnd();
    info.pszDisplayName = name;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    // The browser opens on the start folder.
    info.lpfn = [](HWND window, UINT message, LPARAM, LPARAM data) -> int {
        if (message == BFFM_INITIALIZED && data != 0)
            SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
        return 0;
    };
    info.lParam = reinterpret_cast<LPARAM>(startFolder != nullptr && *startFolder != '\0' ? startFolder : nullptr);
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
    if (item == nullptr)
        return false;
    char path[MAX_PATH] = {};
    const bool ok = SHGetPathFromIDListA(item, path) != FALSE;
    ILFree(item);
    if (ok)
        chosen = path;
    return ok;
}
} // namespace halmora::app
