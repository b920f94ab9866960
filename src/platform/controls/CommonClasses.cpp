// The window classes of the common controls and the names of their styles for resource scripts.
#include "platform/controls/CommonInternal.h"
#include "platform/controls/ListView.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/TreeView.h"

#include "platform/res/ResourceScript.h"

#include <mutex>

namespace halmora::controls::detail
{
namespace common_classes
{
#define HALMORA_NAME(n) {#n, static_cast<DWORD>(n)}
const halmora::res::SymbolName kCommonNames[] = {
    HALMORA_NAME(HDS_HORZ), HALMORA_NAME(HDS_BUTTONS), HALMORA_NAME(HDS_HOTTRACK), HALMORA_NAME(HDS_HIDDEN),
    HALMORA_NAME(HDS_DRAGDROP), HALMORA_NAME(HDS_FULLDRAG),
    HALMORA_NAME(LVS_ICON), HALMORA_NAME(LVS_REPORT), HALMORA_NAME(LVS_SMALLICON), HALMORA_NAME(LVS_LIST),
    HALMORA_NAME(LVS_SINGLESEL), HALMORA_NAME(LVS_SHOWSELALWAYS), HALMORA_NAME(LVS_SORTASCENDING),
    HALMORA_NAME(LVS_SORTDESCENDING), HALMORA_NAME(LVS_SHAREIMAGELISTS), HALMORA_NAME(LVS_NOLABELWRAP),
    HALMORA_NAME(LVS_AUTOARRANGE), HALMORA_NAME(LVS_EDITLABELS), HALMORA_NAME(LVS_OWNERDRAWFIXED),
    HALMORA_NAME(LVS_ALIGNLEFT), HALMORA_NAME(LVS_OWNERDATA), HALMORA_NAME(LVS_NOSCROLL),
    HALMORA_NAME(LVS_NOCOLUMNHEADER), HALMORA_NAME(LVS_NOSORTHEADER),
    HALMORA_NAME(TVS_HASBUTTONS), HALMORA_NAME(TVS_HASLINES), HALMORA_NAME(TVS_LINESATROOT), HALMORA_NAME(TVS_EDITLABELS),
    HALMORA_NAME(TVS_DISABLEDRAGDROP), HALMORA_NAME(TVS_SHOWSELALWAYS), HALMORA_NAME(TVS_RTLREADING),
    HALMORA_NAME(TVS_NOTOOLTIPS), HALMORA_NAME(TVS_CHECKBOXES), HALMORA_NAME(TVS_TRACKSELECT),
    HALMORA_NAME(TVS_SINGLEEXPAND), HALMORA_NAME(TVS_INFOTIP), HALMORA_NAME(TVS_FULLROWSELECT), HALMORA_NAME(TVS_NOSCROLL),
    HALMORA_NAME(TVS_NONEVENHEIGHT), HALMORA_NAME(TVS_NOHSCROLL),
    HALMORA_NAME(TTS_ALWAYSTIP), HALMORA_NAME(TTS_NOPREFIX), HALMORA_NAME(TTS_NOANIMATE), HALMORA_NAME(TTS_NOFADE),
    HALMORA_NAME(TTS_BALLOON), HALMORA_NAME(TTS_CLOSE),
};
#undef HALMORA_NAME

ATOM Register(const char* name, WNDPROC proc, UINT style)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
}
} // namespace common_classes

void RegisterCommonControlClasses()
{
    using namespace common_classes;
    static std::once_flag once;
    std::call_once(once, [] {
        halmora::res::AddSymbolNames(kCommonNames, std::size(kCommonNames));
        Register(WC_HEADERA, &HeaderProc, CS_DBLCLKS);
        Register(WC_LISTVIEWA, &ListViewProc, CS_DBLCLKS);
        Register(WC_TREEVIEWA, &TreeViewProc, CS_DBLCLKS);
        Register(TOOLTIPS_CLASSA, &TooltipProc, CS_SAVEBITS);
    });
}
} // namespace halmora::controls::detail
