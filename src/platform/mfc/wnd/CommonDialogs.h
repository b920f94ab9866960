// The common dialogs: choosing files, a colour, a font and a folder. Each is one of our
// top-level windows (the dialog frame) that hosts Qt's own dialog widget, non-native so it
// works the same on every desktop and under Xvfb. The frame answers IDOK/IDCANCEL commands,
// the CDM_ messages of file dialogs and the BFFM_ messages of the folder browser, and runs
// CWnd::RunModalLoop, so the testing scripts (platform/testing/ModalScript.h) answer these
// dialogs like every other modal one.
//
// File dialogs keep the flags and filter rules of the original structure: filters are
// "Text|*.a;*.b|All (*.*)|*.*||" pairs (CFileDialog) or the same with zero bytes (the flat
// functions); "*.*" stands for every file. A file dialog with a template gets it as a child
// dialog below Qt's widget; the CFileDialog object is bound to that child (its controls,
// message map and DDX work there) and GetParent() is the frame, as the original's explorer
// style has it. Without a template the child is an empty one, so the object is bound all the
// same. The frame has stand-in children for its own parts (IDOK, IDCANCEL, cmb1, cmb13,
// edt1, lst1): hidden windows that keep the place of Qt's widgets (GetWindowRect) and pass
// their texts (WM_SETTEXT/WM_GETTEXT) on. Questions the dialog asks (overwrite, missing file) are the window layer's message
// boxes, never Qt's, so scripts answer them too.
// Thread: the user-interface thread.
#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/mfc/wnd/Dialog.h"

class QDialog;

// ---- file dialogs ------------------------------------------------------------------------------------------
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_ENABLETEMPLATEHANDLE = 0x00000080;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_SHAREAWARE = 0x00004000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;
constexpr DWORD OFN_NOLONGNAMES = 0x00040000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_LONGNAMES = 0x00200000;
constexpr DWORD OFN_ENABLEINCLUDENOTIFY = 0x00400000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;
constexpr DWORD OFN_FORCESHOWHIDDEN = 0x10000000;
constexpr DWORD OFN_EX_NOPLACESBAR = 0x00000001;

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEA
{
    DWORD lStructSize = sizeof(OPENFILENAMEA);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR lpstrFilter = nullptr; // pairs of zero-terminated texts, ended by an empty one
    LPSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0; // 1-based; 0 takes the first
    LPSTR lpstrFile = nullptr; // in: the start name (may hold a folder); out: the choice
    DWORD nMaxFile = 0;
    LPSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr; // not called: CFileDialog's virtual functions serve
    LPCSTR lpTemplateName = nullptr;  // with OFN_ENABLETEMPLATE (CFileDialog only)
    void* pvReserved = nullptr;
    DWORD dwReserved = 0;
    DWORD FlagsEx = 0;
};
using OPENFILENAME = OPENFILENAMEA;
using LPOPENFILENAMEA = OPENFILENAMEA*;

// Ids of the file dialog's own parts for the CDM_ messages and SetControlText.
constexpr int stc2 = 0x0441; // "Files of type" label
constexpr int stc3 = 0x0442; // "File name" label
constexpr int stc4 = 0x0443; // "Look in" label
constexpr int cmb1 = 0x0470; // the type list
constexpr int cmb13 = 0x047c; // the name field
constexpr int edt1 = 0x0480; // the name field (older id)
constexpr int lst1 = 0x0460; // the file list

constexpr UINT CDM_FIRST = WM_USER + 100;
constexpr UINT CDM_GETSPEC = CDM_FIRST + 0;       // the name field's text
constexpr UINT CDM_GETFILEPATH = CDM_FIRST + 1;   // the full path of the name field's file
constexpr UINT CDM_GETFOLDERPATH = CDM_FIRST + 2; // the folder shown
constexpr UINT CDM_SETCONTROLTEXT = CDM_FIRST + 4;
constexpr UINT CDM_HIDECONTROL = CDM_FIRST + 5;
constexpr UINT CDM_SETDEFEXT = CDM_FIRST + 6;

// The choice; FALSE for a cancel or a failure (CommDlgExtendedError tells which).
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn);
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn);
inline BOOL GetOpenFileName(LPOPENFILENAMEA ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(LPOPENFILENAMEA ofn) { return GetSaveFileNameA(ofn); }
// The open dialog with a preview: Qt's dialog has no preview pane; the open dialog serves.
BOOL GetOpenFileNamePreviewA(LPOPENFILENAMEA ofn);

constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD CDERR_FINDRESFAILURE = 0x0006;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;
// The reason the last common dialog of this thread failed; 0 for a cancel or success.
DWORD CommDlgExtendedError();

// ---- colour dialog ---------------------------------------------------------------------------------------
constexpr DWORD CC_RGBINIT = 0x00000001;
constexpr DWORD CC_FULLOPEN = 0x00000002; // Qt's dialog always shows the custom colours
constexpr DWORD CC_PREVENTFULLOPEN = 0x00000004;
constexpr DWORD CC_SHOWHELP = 0x00000008;
constexpr DWORD CC_ENABLEHOOK = 0x00000010;
constexpr DWORD CC_ENABLETEMPLATE = 0x00000020;
constexpr DWORD CC_ENABLETEMPLATEHANDLE = 0x00000040;
constexpr DWORD CC_SOLIDCOLOR = 0x00000080;
constexpr DWORD CC_ANYCOLOR = 0x00000100;

struct CHOOSECOLORA
{
    DWORD lStructSize = sizeof(CHOOSECOLORA);
    HWND hwndOwner = nullptr;
    HWND hInstance = nullptr;
    COLORREF rgbResult = 0;           // with CC_RGBINIT the start colour; the choice
    COLORREF* lpCustColors = nullptr; // 16 custom colours, read at the start and written on OK
    DWORD Flags = 0;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
};
using CHOOSECOLOR = CHOOSECOLORA;
BOOL ChooseColorA(CHOOSECOLORA* cc);
inline BOOL ChooseColor(CHOOSECOLORA* cc) { return ChooseColorA(cc); }

// ---- font dialog ------------------------------------------------------------------------------------------
constexpr DWORD CF_SCREENFONTS = 0x00000001;
constexpr DWORD CF_PRINTERFONTS = 0x00000002;
constexpr DWORD CF_BOTH = CF_SCREENFONTS | CF_PRINTERFONTS;
constexpr DWORD CF_SHOWHELP = 0x00000004;
constexpr DWORD CF_ENABLEHOOK = 0x00000008;
constexpr DWORD CF_INITTOLOGFONTSTRUCT = 0x00000040;
constexpr DWORD CF_EFFECTS = 0x00000100;
constexpr DWORD CF_SCALABLEONLY = 0x00020000;
constexpr DWORD CF_FIXEDPITCHONLY = 0x00004000;
constexpr DWORD CF_NOVERTFONTS = 0x01000000;

struct CHOOSEFONTA
{
    DWORD lStructSize = sizeof(CHOOSEFONTA);
    HWND hwndOwner = nullptr;
    HDC hDC = nullptr;
    LOGFONTA* lpLogFont = nullptr; // with CF_INITTOLOGFONTSTRUCT the start font; the choice
    INT iPointSize = 0;            // tenths of a point, written on OK
    DWORD Flags = 0;
    COLORREF rgbColors = 0;
    LPARAM lCustData = 0;
    LPOFNHOOKPROC lpfnHook = nullptr;
    LPCSTR lpTemplateName = nullptr;
    HINSTANCE hInstance = nullptr;
    LPSTR lpszStyle = nullptr;
    WORD nFontType = 0;
    INT nSizeMin = 0;
    INT nSizeMax = 0;
};
using CHOOSEFONT = CHOOSEFONTA;
BOOL ChooseFontA(CHOOSEFONTA* cf);
inline BOOL ChooseFont(CHOOSEFONTA* cf) { return ChooseFontA(cf); }

// ---- folder browser ----------------------------------------------------------------------------------------
// An item of the folder browser: here always a file-system folder. Freed with ILFree.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using BFFCALLBACK = int (*)(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_RETURNFSANCESTORS = 0x0008;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;

// Notifications to the callback (lParam: the item of BFFM_SELCHANGED).
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;
// Messages to the browser window.
constexpr UINT BFFM_SETSTATUSTEXTA = WM_USER + 100; // lParam: the text
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;       // lParam: enable
constexpr UINT BFFM_SETSELECTIONA = WM_USER + 102;  // wParam TRUE: lParam is a path, else an item
constexpr UINT BFFM_SETSTATUSTEXT = BFFM_SETSTATUSTEXTA;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONA;

struct BROWSEINFOA
{
    HWND hwndOwner = nullptr;
    LPCITEMIDLIST pidlRoot = nullptr; // null: the whole file system
    LPSTR pszDisplayName = nullptr;   // out: the chosen folder's name (MAX_PATH bytes)
    LPCSTR lpszTitle = nullptr;       // the text above the tree
    UINT ulFlags = 0;
    BFFCALLBACK lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};
using BROWSEINFO = BROWSEINFOA;
// The chosen folder, null on cancel.
PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* bi);
inline PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFOA* bi) { return SHBrowseForFolderA(bi); }
BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath); // pszPath: MAX_PATH bytes
inline BOOL SHGetPathFromIDList(LPCITEMIDLIST pidl, LPSTR pszPath) { return SHGetPathFromIDListA(pidl, pszPath); }
LPITEMIDLIST ILCreateFromPathA(LPCSTR path);
void ILFree(LPITEMIDLIST pidl);

// ---- the class library's common dialogs ------------------------------------------------------------------------
namespace halmora::mfc::detail
{
class CommonDialogHost;
}

// A dialog of the system's kind: OK and Cancel end it through its frame (the host's rules run
// first: a file dialog validates the name), not through the dialog manager.
class CCommonDialog : public CDialog
{
    DECLARE_DYNAMIC(CCommonDialog)
public:
    explicit CCommonDialog(CWnd* pParentWnd);
    ~CCommonDialog() override;

protected:
    void OnOK() override;
    void OnCancel() override;
    void OnShowWindow(BOOL bShow, UINT nStatus);
    // The running dialog's host while DoModal runs, else null.
    halmora::mfc::detail::CommonDialogHost* m_pHost = nullptr;
    friend class halmora::mfc::detail::CommonDialogHost;
    DECLARE_MESSAGE_MAP()
};

class CFileDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFileDialog)
public:
    // lpszFilter: "Text|*.a;*.b|...||". dwSize and bVistaStyle are accepted for callers' sake.
    explicit CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                         DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                         CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

    // IDOK, IDCANCEL (also when the choice does not fit m_ofn.lpstrFile: CommDlgExtendedError
    // then says FNERR_BUFFERTOOSMALL), -1 when the template is missing.
    INT_PTR DoModal() override;

    // Set m_ofn's fields between construction and DoModal (title, folder, filter index,
    // template, a larger lpstrFile for multiple selections).
    OPENFILENAMEA m_ofn;
    BOOL m_bOpenFileDialog;

    // The choice; while the dialog runs, what is in the name field now.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;   // without the dot
    CString GetFileTitle() const; // the name without extension
    CString GetFolderPath() const; // while the dialog runs: the folder shown
    BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
    // Multiple selections: every chosen path in turn.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& pos) const;

    // While the dialog runs: texts of its own parts (IDOK, IDCANCEL, stc2, stc3, stc4, edt1 or
    // cmb13), hiding a part, the extension added to names without one.
    void SetControlText(int nID, LPCSTR lpsz);
    void HideControl(int nID);
    void SetDefExt(LPCSTR lpsz);

protected:
    // TRUE refuses the name: the dialog stays open. The choice is in m_ofn already.
    virtual BOOL OnFileNameOK();
    virtual void OnInitDone();
    virtual void OnFileNameChange(); // the selection changed
    virtual void OnFolderChange();
    virtual void OnTypeChange(); // m_ofn.nFilterIndex is the new type already

    CString m_strFilter;          // the filter with zero bytes
    CString m_strDefExt;
    char m_szFileName[MAX_PATH] = {};
    char m_szFileTitle[64] = {};
    friend class halmora::mfc::detail::CommonDialogHost;
};

class CColorDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CColorDialog)
public:
    explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    COLORREF GetColor() const { return m_cc.rgbResult; }
    void SetCurrentColor(COLORREF clr);
    // The custom colours m_cc.lpCustColors points at unless the caller gives its own.
    static COLORREF* GetSavedCustomColors();

    CHOOSECOLORA m_cc;
};

class CFontDialog : public CCommonDialog
{
    DECLARE_DYNAMIC(CFontDialog)
public:
    explicit CFontDialog(LOGFONTA* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                         CDC* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
    INT_PTR DoModal() override;
    void GetCurrentFont(LOGFONTA* lplf) const;
    CString GetFaceName() const { return CString(m_lf.lfFaceName); }
    int GetSize() const { return m_cf.iPointSize; } // tenths of a point
    int GetWeight() const { return m_lf.lfWeight; }
    BOOL IsItalic() const { return m_lf.lfItalic != 0; }
    BOOL IsBold() const { return m_lf.lfWeight >= FW_SEMIBOLD; }
    BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
    BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
    COLORREF GetColor() const { return m_cf.rgbColors; }

    CHOOSEFONTA m_cf;
    LOGFONTA m_lf{};
};
