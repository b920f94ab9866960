#include "platform/mfc/wnd/AfxWin.h"

#include "platform/win/WinInput.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace halmora::mfc::detail
{
bool EntryMatches(const AFX_MSGMAP_ENTRY* e, AfxSig sig, UINT nMessage, UINT nCode, UINT nID)
{
    if (sig == AfxSig_message)
        return (e->nSig == AfxSig_message && e->nMessage == nMessage) ||
               (e->nSig == AfxSig_registered && *reinterpret_cast<const UINT*>(e->nID) == nMessage);
    // Commands, updates and notifications: the kind, the message and code, the id range.
    return e->nSig == sig && e->nMessage == nMessage && e->nCode == nCode && nID >= e->nID && nID <= e->nLastID;
}

const AFX_MSGMAP* BaseMap(const AFX_MSGMAP* map)
{
    return map->pfnGetBaseMap != nullptr ? map->pfnGetBaseMap() : nullptr;
}
} // namespace halmora::mfc::detail

using halmora::mfc::detail::BaseMap;
using halmora::mfc::detail::EntryMatches;

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, AfxSig sig, UINT nMessage,
                                                    UINT nCode, UINT nID)
{
    for (; map != nullptr; map = BaseMap(map))
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
            if (EntryMatches(e, sig, nMessage, nCode, nID))
                return e;
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT message = WM_COMMAND;
    UINT code = static_cast<UINT>(nCode);
    AfxSig sig = AfxSig_command;
    if (nCode == CN_UPDATE_COMMAND_UI)
        sig = AfxSig_update;
    else if (HIWORD(static_cast<uint32_t>(nCode)) == WM_NOTIFY ||
             HIWORD(static_cast<uint32_t>(nCode)) == WM_NOTIFY + WM_REFLECT_BASE)
    {
        // MAKELONG(code, WM_NOTIFY): the low word is the notification code, sign-extended as
        // the codes are negative numbers.
        message = HIWORD(static_cast<uint32_t>(nCode));
        code = static_cast<UINT>(static_cast<int>(static_cast<int16_t>(LOWORD(static_cast<uint32_t>(nCode)))));
        sig = AfxSig_notify;
    }
    else if (HIWORD(static_cast<uint32_t>(nCode)) == WM_COMMAND + WM_REFLECT_BASE)
    {
        message = WM_COMMAND + WM_REFLECT_BASE; // a control's own notification, reflected
        code = LOWORD(static_cast<uint32_t>(nCode));
    }
    LRESULT result = 0;
    AFX_MSGCALL call;
    call.message = message;
    call.nID = nID;
    call.nCode = nCode;
    call.pExtra = pExtra;
    call.pResult = &result;
    // Every matching entry in order: an _EX handler that declines lets the search go on.
    for (const AFX_MSGMAP* map = GetMessageMap(); map != nullptr; map = BaseMap(map))
    {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->nSig != AfxSig_end; ++e)
        {
            if (!EntryMatches(e, sig, message, code, nID))
                continue;
            if (pHandlerInfo != nullptr)
            {
                pHandlerInfo->pTarget = this;
                return TRUE;
            }
            if (sig == AfxSig_update)
                static_cast<CCmdUI*>(pExtra)->m_bContinueRouting = FALSE;
            if (e->pfn(this, call))
                return sig == AfxSig_update ? !static_cast<CCmdUI*>(pExtra)->m_bContinueRouting : TRUE;
        }
    }
    return FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
}

void CCmdTarget::EndWaitCursor()
{
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CCmdTarget::RestoreWaitCursor()
{
    BeginWaitCursor();
}

// ---- CCmdUI -------------------------------------------------------------------------------------
void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != nullptr)
    {
        if (m_pSubMenu == nullptr)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    }
    else if (m_pOther != nullptr)
    {
        // A control that loses the focus by being disabled hands it on first.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(bOn);
    }
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != nullptr)
    {
        if (m_pSubMenu == nullptr)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck != 0 ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther != nullptr && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) != 0)
        m_pOther->SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck));
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu != nullptr && m_pSubMenu == nullptr)
    {
        // A radio mark: the item alone in a one-item group.
        if (bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (lpszText == nullptr)
        lpszText = "";
    if (m_pMenu != nullptr)
    {
        if (m_pSubMenu != nullptr)
            return;
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | state, m_nID, lpszText);
    }
    else if (m_pOther != nullptr)
    {
        CString current;
        m_pOther->GetWindowText(current);
        if (current != lpszText) // no flicker for an unchanged text
            m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || pTarget == nullptr)
        return TRUE; // separators and elements without a command stay as they are
    m_bEnableChanged = FALSE;
    BOOL handled = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (!handled && bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info;
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info));
    }
    return handled;
}
