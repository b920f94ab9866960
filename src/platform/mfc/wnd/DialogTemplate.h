// A dialog template in memory that can be changed before a dialog is made from it: loaded
// from the program's resources or copied, its font set, then handed to CDialog::CreateIndirect
// or InitModalIndirect. Detach gives the copy to the caller, who frees it with Free (the
// original's handle and GlobalFree). Thread: any; the program's resources are read once.
#pragma once

#include "platform/controls/Dialogs.h"
#include "platform/mfc/Afx.h"

class CDialogTemplate : public CObject
{
    DECLARE_DYNAMIC(CDialogTemplate)
public:
    explicit CDialogTemplate(LPCDLGTEMPLATEA pTemplate = nullptr); // a copy
    ~CDialogTemplate() override;
    CDialogTemplate(const CDialogTemplate&) = delete;
    CDialogTemplate& operator=(const CDialogTemplate&) = delete;

    // FALSE when the program's resources hold no such dialog.
    BOOL Load(LPCSTR lpDialogTemplateID);
    BOOL SetTemplate(LPCDLGTEMPLATEA pTemplate);
    // The template gets DS_SETFONT with this face and size (points); FALSE without a template
    // or with an empty face.
    BOOL SetFont(LPCSTR lpFaceName, WORD nFontSize);
    // The default control font's face; a size of 0 keeps the template's (8 without one).
    BOOL SetSystemFont(WORD nFontSize = 0);
    BOOL GetFont(CString& strFaceName, WORD& nFontSize) const;
    static BOOL GetFont(LPCDLGTEMPLATEA pTemplate, CString& strFaceName, WORD& nFontSize);
    void GetSizeInDialogUnits(SIZE* pSize) const;

    // The template for CreateIndirect; null when none is held.
    LPCDLGTEMPLATEA m_hTemplate = nullptr;
    // The template becomes the caller's: free it with Free.
    LPCDLGTEMPLATEA Detach();
    static void Free(LPCDLGTEMPLATEA pTemplate);
    BOOL m_bSystemFont = FALSE;
};
