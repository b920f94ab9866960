// Dialog data exchange: DoDataExchange lists DDX_ calls (a control <-> a member) and DDV_
// checks (a member's range or length) that run in both directions; UpdateData(TRUE) saves the
// controls into the members and validates, UpdateData(FALSE) shows the members. A value that
// does not convert or a failed check shows its message box (the testing scripts answer it),
// puts the focus on the control (its text selected) and ends the exchange with FALSE.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/Time.h"
#include "platform/mfc/wnd/Wnd.h"

class CButton;
class CComboBox;
class CListBox;
class CListCtrl;
class CTreeCtrl;
class CSliderCtrl;
class CDateTimeCtrl;

class CDataExchange
{
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    int m_idLastControl = 0;
    BOOL m_bEditLastControl = FALSE;

    // The control nIDC (it becomes the one a failure points at); throws when it is missing.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Ends the exchange as failed: focus (and selection) to the last control, then
    // CUserException, which UpdateData catches.
    [[noreturn]] void Fail();
};

// ---- controls to members and back ------------------------------------------------------------------------
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value); // also LONG (32-bit)
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value); // also DWORD
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
// Text into a fixed buffer of nMaxLen bytes (cut on a character boundary).
void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The index of the checked button of the group that starts at nIDC (-1: none).
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);
// The position of an up-down control.
void DDX_Spin(CDataExchange* pDX, int nIDC, int& value);
void DDX_Progress(CDataExchange* pDX, int nIDC, int& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value);
void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value);
// The selected item of a list view (-1: none) / the text of a tree view's selection.
void DDX_LVIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_TVText(CDataExchange* pDX, int nIDC, CString& value);
// Binds the control object to the dialog's control on the first exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

// ---- checks (run only while saving) ------------------------------------------------------------------------
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, LONG value, LONG minVal, LONG maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG value, LONGLONG minVal, LONGLONG maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, float value, float minVal, float maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, double value, double minVal, double maxVal);
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxDateTime(CDataExchange* pDX, CTime& refValue, const CTime* refMinRange, const CTime* refMaxRange);
