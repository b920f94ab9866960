#include "platform/mfc/wnd/DialogTemplate.h"

#include "platform/res/ResourceScript.h"

IMPLEMENT_DYNAMIC(CDialogTemplate, CObject)

namespace halmora::mfc::detail
{
halmora::res::DialogTemplate* OwnedTemplate(LPCDLGTEMPLATEA t)
{
    return const_cast<halmora::res::DialogTemplate*>(t);
}
// The face of the default control font when a template has none of its own.
constexpr char kSystemDialogFace[] = "MS Shell Dlg";
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

CDialogTemplate::CDialogTemplate(LPCDLGTEMPLATEA pTemplate)
{
    SetTemplate(pTemplate);
}

CDialogTemplate::~CDialogTemplate()
{
    Free(m_hTemplate);
}

BOOL CDialogTemplate::SetTemplate(LPCDLGTEMPLATEA pTemplate)
{
    Free(m_hTemplate);
    m_hTemplate = pTemplate != nullptr ? new halmora::res::DialogTemplate(*pTemplate) : nullptr;
    m_bSystemFont = FALSE;
    return m_hTemplate != nullptr;
}

BOOL CDialogTemplate::Load(LPCSTR lpDialogTemplateID)
{
    // The scripts' style names come with the control classes.
    InitCommonControls();
    const halmora::res::DialogTemplate* t =
        halmora::res::ProgramResources().FindDialog(halmora::res::ResourceName::From(lpDialogTemplateID));
    return t != nullptr && SetTemplate(t);
}

BOOL CDialogTemplate::SetFont(LPCSTR lpFaceName, WORD nFontSize)
{
    if (m_hTemplate == nullptr || lpFaceName == nullptr || *lpFaceName == '\0')
        return FALSE;
    halmora::res::DialogTemplate* t = OwnedTemplate(m_hTemplate);
    t->hasFont = true;
    t->face = lpFaceName;
    t->pointSize = nFontSize;
    t->style |= DS_SETFONT;
    m_bSystemFont = FALSE;
    return TRUE;
}

BOOL CDialogTemplate::SetSystemFont(WORD nFontSize)
{
    if (m_hTemplate == nullptr)
        return FALSE;
    WORD size = nFontSize;
    if (size == 0)
        size = m_hTemplate->hasFont ? m_hTemplate->pointSize : 8;
    const BOOL done = SetFont(kSystemDialogFace, size);
    m_bSystemFont = done;
    return done;
}

BOOL CDialogTemplate::GetFont(LPCDLGTEMPLATEA pTemplate, CString& strFaceName, WORD& nFontSize)
{
    if (pTemplate == nullptr || !pTemplate->hasFont)
        return FALSE;
    strFaceName = pTemplate->face.c_str();
    nFontSize = pTemplate->pointSize;
    return TRUE;
}

BOOL CDialogTemplate::GetFont(CString& strFaceName, WORD& nFontSize) const
{
    return GetFont(m_hTemplate, strFaceName, nFontSize);
}

void CDialogTemplate::GetSizeInDialogUnits(SIZE* pSize) const
{
    if (pSize == nullptr)
        return;
    *pSize = m_hTemplate != nullptr ? SIZE{m_hTemplate->cx, m_hTemplate->cy} : SIZE{0, 0};
}

LPCDLGTEMPLATEA CDialogTemplate::Detach()
{
    LPCDLGTEMPLATEA t = m_hTemplate;
    m_hTemplate = nullptr;
    return t;
}

void CDialogTemplate::Free(LPCDLGTEMPLATEA pTemplate)
{
    delete pTemplate;
}
