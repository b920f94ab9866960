// The application object: one per program (AfxGetApp), the owner of the main window, the
// document templates, the profile (the program's private ini file through the profile
// stand-in) and the recent-file list. Commands nobody else handled end here. Run hands the
// loop to Qt: every message first passes PreTranslateMessage (the windows under it, then the
// application's), and OnIdle runs whenever the queue has drained.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/wnd/CmdTarget.h"

class CDocTemplate;
class CDocument;
class CWnd;

class CWinThread : public CCmdTarget
{
    DECLARE_DYNAMIC(CWinThread)
public:
    CWnd* m_pMainWnd = nullptr;

    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }
    virtual int Run();
    // TRUE asks for another idle turn (lCount counts them since the last message).
    virtual BOOL OnIdle(LONG lCount);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    CWnd* GetMainWnd() { return m_pMainWnd; }
};

class CWinApp : public CWinThread
{
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    LPCSTR m_pszAppName = nullptr;
    LPCSTR m_pszProfileName = nullptr; // the ini file's path; null: "<app name>.ini" in the config folder
    LPCSTR m_pszRegistryKey = nullptr;

    // ---- documents --------------------------------------------------------------------------------
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const { return m_templates.GetHeadPosition(); }
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const { return static_cast<CDocTemplate*>(m_templates.GetNext(pos)); }
    // Opens a file with the first template (or the document already open for it).
    virtual CDocument* OpenDocumentFile(LPCSTR lpszFileName);
    void OnFileNew();
    // Closes every document of every template (FALSE when one refused).
    BOOL SaveAllModified();
    void CloseAllDocuments(BOOL bEndSession);

    // ---- recent files ------------------------------------------------------------------------------
    // Reads up to nMaxMRU names from the profile's "Recent File List" ("File1"...).
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    virtual void AddToRecentFileList(LPCSTR lpszPathName);
    int GetRecentFileCount() const { return static_cast<int>(m_recent.GetSize()); }
    CString GetRecentFile(int nIndex) const { return nIndex >= 0 && nIndex < GetRecentFileCount() ? m_recent[nIndex] : CString(); }
    // Takes entry nIndex off the list (and out of the profile); other indexes do nothing.
    void RemoveFromRecentFileList(int nIndex);

    // ---- profile --------------------------------------------------------------------------------------
    UINT GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault);
    BOOL WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue);
    CString GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault = nullptr);
    BOOL WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue);

    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;

protected:
    CString ProfilePath() const;
    void SaveRecentFileList();
    CPtrList m_templates; // owned
    CStringArray m_recent;
    UINT m_nMaxMRU = 0;
    CString m_strAppName;
};

CWinApp* AfxGetApp();
CWinThread* AfxGetThread();
CWnd* AfxGetMainWnd();
