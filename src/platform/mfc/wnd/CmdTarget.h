// Message maps, command targets and command-state updates of the class library.
//
// A class that handles messages declares DECLARE_MESSAGE_MAP() and lists its handlers between
// BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP(), handlers named as `&Class::OnX`:
//
//     BEGIN_MESSAGE_MAP(CMyView, CView)
//         ON_WM_LBUTTONDOWN()
//         ON_COMMAND(ID_EDIT_COPY, &CMyView::OnEditCopy)
//         ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CMyView::OnUpdateEditCopy)
//     END_MESSAGE_MAP()
//
// Each entry carries a small typed call of the handler, so a handler of the wrong signature
// does not compile. A map is searched from the class down to its bases; the first entry that
// matches handles the message. Commands travel through OnCmdMsg (a frame passes them on to its
// view, the view to its document...). Thread: the user-interface thread.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/msg/WinMessages.h"

class CCmdTarget;
class CCmdUI;
class CMenu;
class CWnd;
struct NMHDR;

// The class library's own messages.
constexpr UINT WM_QUERYAFXWNDPROC = 0x0360;
constexpr UINT WM_SIZEPARENT = 0x0361;
constexpr UINT WM_SETMESSAGESTRING = 0x0362;
constexpr UINT WM_IDLEUPDATECMDUI = 0x0363;
constexpr UINT WM_INITIALUPDATE = 0x0364;
constexpr UINT WM_COMMANDHELP = 0x0365;
constexpr UINT WM_HELPHITTEST = 0x0366;
constexpr UINT WM_EXITHELPMODE = 0x0367;
constexpr UINT WM_RECALCPARENT = 0x0368;
constexpr UINT WM_SIZECHILD = 0x0369;
constexpr UINT WM_KICKIDLE = 0x036A;
constexpr UINT WM_QUERYCENTERWND = 0x036B;
constexpr UINT WM_DISABLEMODAL = 0x036C;
constexpr UINT WM_FLOATSTATUS = 0x036D;
constexpr UINT WM_ACTIVATETOPLEVEL = 0x036E;
// A control's message reflected back to it by its parent (ON_CONTROL_REFLECT and kin).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// Command codes of OnCmdMsg beside the control notifications.
constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int CN_EVENT = -100;

// What a map entry's handler gets. For commands nID/nCode; for notifications pExtra is the
// NMHDR; for updates it is the CCmdUI. The handler writes the message's answer to *pResult.
struct AFX_MSGCALL
{
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    UINT nID = 0;
    int nCode = 0;
    void* pExtra = nullptr;
    LRESULT* pResult = nullptr;
};
// Calls the handler; FALSE when the handler declined (the _EX entries), so the search goes on.
using AFX_PMSGCALL = BOOL (*)(CCmdTarget* target, AFX_MSGCALL& call);

// The kind of an entry: what its nMessage means.
enum AfxSig : UINT_PTR
{
    AfxSig_end = 0,
    AfxSig_message,    // a window message (ON_WM_*, ON_MESSAGE)
    AfxSig_registered, // ON_REGISTERED_MESSAGE: nID holds the registered number's variable address
    AfxSig_command,    // WM_COMMAND with code nCode for ids nID..nLastID
    AfxSig_notify,     // WM_NOTIFY with code nCode for ids nID..nLastID
    AfxSig_update,     // CN_UPDATE_COMMAND_UI for ids nID..nLastID
};

struct AFX_MSGMAP_ENTRY
{
    UINT nMessage;
    UINT nCode;
    UINT_PTR nID;
    UINT nLastID;
    AfxSig nSig;
    AFX_PMSGCALL pfn;
};

struct AFX_MSGMAP
{
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Filled by OnCmdMsg when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO
{
    CCmdTarget* pTarget = nullptr;
};

class CCmdTarget : public CObject
{
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;

    // Handles a command (nCode CN_COMMAND or a control notification), an update
    // (CN_UPDATE_COMMAND_UI, pExtra the CCmdUI) or a notification (MAKELONG(code, WM_NOTIFY),
    // pExtra an AFX_NOTIFY) through this object's map. With pHandlerInfo, only tells whether a
    // handler exists. Overrides pass commands on to other targets.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

    // The busy cursor while a long command runs.
    void BeginWaitCursor();
    void EndWaitCursor();
    void RestoreWaitCursor();

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // The first entry of the map chain for (message, code, id), from `map` down.
    static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, AfxSig sig, UINT nMessage,
                                                   UINT nCode, UINT nID);
    friend class CWnd;
};

// WM_NOTIFY's payload in OnCmdMsg.
struct AFX_NOTIFY
{
    LRESULT* pResult;
    NMHDR* pNMHDR;
};

// The state of one command's user-interface element (menu item, toolbar button, status pane,
// dialog control) while targets decide on it. Handlers of ON_UPDATE_COMMAND_UI call Enable,
// SetCheck, SetRadio or SetText; an element nobody updates stays as it is, unless DoUpdate
// is told to disable commands without a handler.
class CCmdUI
{
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1); // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCSTR lpszText);
    void ContinueRouting() { m_bContinueRouting = TRUE; }

    // Offers the element to `pTarget` (which routes it on); without an update handler and
    // with bDisableIfNoHndler, enables it only when some target handles the command itself.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;    // the menu of a menu item
    CMenu* m_pSubMenu = nullptr; // the sub-menu an item opens
    CMenu* m_pParentMenu = nullptr;
    CWnd* m_pOther = nullptr;    // the bar or control of other elements
    BOOL m_bEnableChanged = FALSE;
    BOOL m_bContinueRouting = FALSE;
    UINT m_nIndexMax = 0;
};

// ---- map declaration ---------------------------------------------------------------------------
#define DECLARE_MESSAGE_MAP()                                                                  \
protected:                                                                                     \
    static const AFX_MSGMAP* GetThisMessageMap();                                              \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                 \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }           \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                            \
    {                                                                                          \
        using ThisClass = theClass;                                                            \
        using TheBaseClass = baseClass;                                                        \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                                      \
            {0, 0, 0, 0, AfxSig_end, nullptr}};                                                \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                                    \
    }

// An entry whose call runs `body` with `p_` (the object as ThisClass*) and `c_` (AFX_MSGCALL&);
// `body` is an expression whose value says whether the message was handled.
#define HALMORA_MAP_ENTRY_(msg, code, id, lastId, sig, body)                                   \
    {msg, static_cast<UINT>(code), id, static_cast<UINT>(lastId), sig,                         \
     [](CCmdTarget* t_, AFX_MSGCALL& c_) -> BOOL {                                             \
         ThisClass* p_ = static_cast<ThisClass*>(t_);                                          \
         (void)p_;                                                                             \
         (void)c_;                                                                             \
         return body;                                                                          \
     }},

// ---- commands ------------------------------------------------------------------------------------
#define ON_COMMAND(id, memberFxn)                                                              \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, AfxSig_command,                         \
                       ((p_->*(memberFxn))(), TRUE))
#define ON_COMMAND_EX(id, memberFxn)                                                           \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_COMMAND, id, id, AfxSig_command, (p_->*(memberFxn))(c_.nID))
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                                \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_command,                     \
                       ((p_->*(memberFxn))(c_.nID), TRUE))
#define ON_COMMAND_EX_RANGE(id, idLast, memberFxn)                                             \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_COMMAND, id, idLast, AfxSig_command, (p_->*(memberFxn))(c_.nID))
#define ON_UPDATE_COMMAND_UI(id, memberFxn)                                                    \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, id, AfxSig_update,                \
                       ((p_->*(memberFxn))(static_cast<CCmdUI*>(c_.pExtra)), TRUE))
#define ON_UPDATE_COMMAND_UI_RANGE(id, idLast, memberFxn)                                      \
    HALMORA_MAP_ENTRY_(WM_COMMAND, CN_UPDATE_COMMAND_UI, id, idLast, AfxSig_update,            \
                       ((p_->*(memberFxn))(static_cast<CCmdUI*>(c_.pExtra)), TRUE))

// ---- control notifications (WM_COMMAND with a code) ------------------------------------------------
#define ON_CONTROL(wNotifyCode, id, memberFxn)                                                 \
    HALMORA_MAP_ENTRY_(WM_COMMAND, wNotifyCode, id, id, AfxSig_command, ((p_->*(memberFxn))(), TRUE))
#define ON_CONTROL_RANGE(wNotifyCode, id, idLast, memberFxn)                                   \
    HALMORA_MAP_ENTRY_(WM_COMMAND, wNotifyCode, id, idLast, AfxSig_command,                    \
                       ((p_->*(memberFxn))(c_.nID), TRUE))
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SELCANCEL(id, memberFxn) ON_CONTROL(LBN_SELCANCEL, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

// ---- notifications (WM_NOTIFY) ---------------------------------------------------------------------
#define ON_NOTIFY(wNotifyCode, id, memberFxn)                                                  \
    HALMORA_MAP_ENTRY_(WM_NOTIFY, wNotifyCode, id, id, AfxSig_notify,                          \
                       ((p_->*(memberFxn))(static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR,        \
                                           static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult),      \
                        TRUE))
#define ON_NOTIFY_RANGE(wNotifyCode, id, idLast, memberFxn)                                    \
    HALMORA_MAP_ENTRY_(WM_NOTIFY, wNotifyCode, id, idLast, AfxSig_notify,                      \
                       ((p_->*(memberFxn))(c_.nID, static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR, \
                                           static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult),      \
                        TRUE))
#define ON_NOTIFY_EX(wNotifyCode, id, memberFxn)                                               \
    HALMORA_MAP_ENTRY_(WM_NOTIFY, wNotifyCode, id, id, AfxSig_notify,                          \
                       (p_->*(memberFxn))(c_.nID, static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR,  \
                                          static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult))
#define ON_NOTIFY_EX_RANGE(wNotifyCode, id, idLast, memberFxn)                                 \
    HALMORA_MAP_ENTRY_(WM_NOTIFY, wNotifyCode, id, idLast, AfxSig_notify,                      \
                       (p_->*(memberFxn))(c_.nID, static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR,  \
                                          static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult))

// ---- reflected to the control (handled in the control's own class) --------------------------------
#define ON_CONTROL_REFLECT(wNotifyCode, memberFxn)                                             \
    HALMORA_MAP_ENTRY_(WM_COMMAND + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_command,        \
                       ((p_->*(memberFxn))(), TRUE))
#define ON_CONTROL_REFLECT_EX(wNotifyCode, memberFxn)                                          \
    HALMORA_MAP_ENTRY_(WM_COMMAND + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_command,        \
                       (p_->*(memberFxn))())
#define ON_NOTIFY_REFLECT(wNotifyCode, memberFxn)                                              \
    HALMORA_MAP_ENTRY_(WM_NOTIFY + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_notify,          \
                       ((p_->*(memberFxn))(static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR,        \
                                           static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult),      \
                        TRUE))
#define ON_NOTIFY_REFLECT_EX(wNotifyCode, memberFxn)                                           \
    HALMORA_MAP_ENTRY_(WM_NOTIFY + WM_REFLECT_BASE, wNotifyCode, 0, 0, AfxSig_notify,          \
                       (p_->*(memberFxn))(static_cast<AFX_NOTIFY*>(c_.pExtra)->pNMHDR,         \
                                          static_cast<AFX_NOTIFY*>(c_.pExtra)->pResult))

// ---- any message ----------------------------------------------------------------------------------
#define ON_MESSAGE(message, memberFxn)                                                         \
    HALMORA_MAP_ENTRY_(message, 0, 0, 0, AfxSig_message,                                       \
                       (*c_.pResult = (p_->*(memberFxn))(c_.wParam, c_.lParam), TRUE))
// `nMessageVariable` is a UINT holding the number RegisterWindowMessage gave.
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn)                                     \
    {0xC000, 0, reinterpret_cast<UINT_PTR>(&nMessageVariable), 0, AfxSig_registered,           \
     [](CCmdTarget* t_, AFX_MSGCALL& c_) -> BOOL {                                             \
         *c_.pResult = (static_cast<ThisClass*>(t_)->*(memberFxn))(c_.wParam, c_.lParam);      \
         return TRUE;                                                                          \
     }},
