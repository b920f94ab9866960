#include "platform/mfc/wnd/DataExchange.h"

#include "platform/base/Utf.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/Dialog.h"

#include <cerrno>
#include <cfloat>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (control == nullptr)
        AfxThrowNotSupportedException(); // a DDX line names a control the template lacks
    m_idLastControl = nIDC;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND control = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate)
        AfxThrowUserException(); // showing values cannot fail on the user's input
    HWND control = m_idLastControl != 0 ? ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl) : nullptr;
    if (control != nullptr)
    {
        ::SetFocus(control);
        if (m_bEditLastControl)
            ::SendMessageA(control, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
        return TRUE;
    }
    catch (CException* e)
    {
        // A user exception: the message was shown already. Others mean a broken exchange.
        e->Delete();
        return FALSE;
    }
}

namespace halmora::mfc::detail
{
[[noreturn]] void DdxFailWith(CDataExchange* pDX, const CString& message)
{
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    pDX->Fail();
}

CString ControlText(HWND control)
{
    CString text;
    int length = ::GetWindowTextLengthA(control);
    int got = ::GetWindowTextA(control, text.GetBuffer(length), length + 1);
    text.ReleaseBuffer(got);
    return text;
}

// Whole-text conversions: leading and trailing blanks are allowed, anything else is not.
bool ParseSigned(const CString& text, int64_t minValue, int64_t maxValue, int64_t& out)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t, &end, 10);
    if (errno != 0 || *end != 0 || v < minValue || v > maxValue)
        return false;
    out = v;
    return true;
}

bool ParseUnsigned(const CString& text, uint64_t maxValue, uint64_t& out)
{
    CString t = text;
    t.Trim();
    if (t.IsEmpty() || t[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(t, &end, 10);
    if (errno != 0 || *end != 0 || v > maxValue)
        return false;
    out = v;
    return true;
}

template <class T>
void TextSigned(CDataExchange* pDX, int nIDC, T& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        int64_t v = 0;
        if (!ParseSigned(ControlText(control), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), v))
            DdxFailWith(pDX, "Please enter an integer.");
        value = static_cast<T>(v);
    }
    else
    {
        CString text;
        text.Format("%I64d", static_cast<int64_t>(value));
        ::SetWindowTextA(control, text);
    }
}

template <class T>
void TextUnsigned(CDataExchange* pDX, int nIDC, T& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        uint64_t v = 0;
        if (!ParseUnsigned(ControlText(control), std::numeric_limits<T>::max(), v))
            DdxFailWith(pDX, "Please enter a positive integer.");
        value = static_cast<T>(v);
    }
    else
    {
        CString text;
        text.Format("%I64u", static_cast<uint64_t>(value));
        ::SetWindowTextA(control, text);
    }
}

template <class T>
void TextFloating(CDataExchange* pDX, int nIDC, T& value, int digits)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        CString t = ControlText(control);
        t.Trim();
        errno = 0;
        char* end = nullptr;
        double v = t.IsEmpty() ? 0 : std::strtod(t, &end);
        if (t.IsEmpty() || errno != 0 || *end != 0 || (std::is_same_v<T, float> && (v > FLT_MAX || v < -FLT_MAX)))
            DdxFailWith(pDX, "Please enter a number.");
        value = static_cast<T>(v);
    }
    else
    {
        CString text;
        text.Format("%.*g", digits, static_cast<double>(value));
        ::SetWindowTextA(control, text);
    }
}

template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, const char* format)
{
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    CString message;
    if constexpr (std::is_floating_point_v<T>)
        message.Format(format, static_cast<double>(minVal), static_cast<double>(maxVal));
    else if constexpr (std::is_signed_v<T>)
        message.Format(format, static_cast<int64_t>(minVal), static_cast<int64_t>(maxVal));
    else
        message.Format(format, static_cast<uint64_t>(minVal), static_cast<uint64_t>(maxVal));
    DdxFailWith(pDX, message);
}

// A list's string: on saving the selected item's text (empty when none), on showing the item
// that starts with (or equals) the value is selected.
void ListString(CDataExchange* pDX, int nIDC, CString& value, UINT getCurSel, UINT getLen, UINT getText,
                UINT find, UINT setCurSel, bool combo)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        int index = static_cast<int>(::SendMessageA(control, getCurSel, 0, 0));
        if (index >= 0)
        {
            int length = static_cast<int>(::SendMessageA(control, getLen, static_cast<WPARAM>(index), 0));
            int got = static_cast<int>(::SendMessageA(control, getText, static_cast<WPARAM>(index),
                                                      reinterpret_cast<LPARAM>(value.GetBuffer(length))));
            value.ReleaseBuffer(got >= 0 ? got : 0);
        }
        else if (combo)
            value = ControlText(control); // an edit field's own text
        else
            value.Empty();
        return;
    }
    int index = static_cast<int>(::SendMessageA(control, find, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())));
    ::SendMessageA(control, setCurSel, static_cast<WPARAM>(index), 0);
    if (index < 0 && combo)
        ::SetWindowTextA(control, value);
}

void Position(CDataExchange* pDX, int nIDC, int& value, UINT getMsg, UINT setMsg, bool setInLParam, WPARAM redraw)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, getMsg, 0, 0));
    else if (setInLParam)
        ::SendMessageA(control, setMsg, redraw, static_cast<LPARAM>(value));
    else
        ::SendMessageA(control, setMsg, static_cast<WPARAM>(value), 0);
}
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ControlText(control);
    else
        ::SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, LPSTR value, int nMaxLen)
{
    HWND control = pDX->PrepareEditCtrl(nIDC);
    if (nMaxLen <= 0)
        return;
    if (pDX->m_bSaveAndValidate)
    {
        CString text = ControlText(control);
        size_t n = halmora::Utf8CutPoint(text, std::min<size_t>(text.str().size(), static_cast<size_t>(nMaxLen - 1)));
        std::memcpy(value, text.GetString(), n);
        value[n] = 0;
    }
    else
        ::SetWindowTextA(control, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { TextSigned(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, LONGLONG& value) { TextSigned(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { TextSigned(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { TextUnsigned(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { TextUnsigned(pDX, nIDC, value); }
void DDX_Text(CDataExchange* pDX, int nIDC, float& value) { TextFloating(pDX, nIDC, value, FLT_DIG); }
void DDX_Text(CDataExchange* pDX, int nIDC, double& value) { TextFloating(pDX, nIDC, value, DBL_DIG); }

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageA(control, BM_GETCHECK, 0, 0));
    else
        ::SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND first = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group: from the first button to the next control with WS_GROUP.
    int index = 0;
    for (HWND h = first; h != nullptr; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        if (h != first && (GetWindowLongA(h, GWL_STYLE) & WS_GROUP) != 0)
            break;
        if ((::SendMessageA(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0)
            continue;
        if (pDX->m_bSaveAndValidate)
        {
            if (::SendMessageA(h, BM_GETCHECK, 0, 0) != 0)
                value = index;
        }
        else
            ::SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        ++index;
    }
}

void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT, LB_FINDSTRING, LB_SETCURSEL, false);
}

void DDX_LBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, LB_GETCURSEL, LB_GETTEXTLEN, LB_GETTEXT, LB_FINDSTRINGEXACT, LB_SETCURSEL, false);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_FINDSTRING, CB_SETCURSEL, true);
}

void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value)
{
    ListString(pDX, nIDC, value, CB_GETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_FINDSTRINGEXACT, CB_SETCURSEL, true);
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) { Position(pDX, nIDC, index, LB_GETCURSEL, LB_SETCURSEL, false, 0); }
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) { Position(pDX, nIDC, index, CB_GETCURSEL, CB_SETCURSEL, false, 0); }
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value) { Position(pDX, nIDC, value, TBM_GETPOS, TBM_SETPOS, true, TRUE); }
void DDX_Progress(CDataExchange* pDX, int nIDC, int& value) { Position(pDX, nIDC, value, PBM_GETPOS, PBM_SETPOS, false, 0); }

void DDX_Spin(CDataExchange* pDX, int nIDC, int& value)
{
    Position(pDX, nIDC, value, UDM_GETPOS32, UDM_SETPOS32, true, 0);
}

void DDX_Scroll(CDataExchange* pDX, int nIDC, int& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = ::GetScrollPos(control, SB_CTL);
    else
        ::SetScrollPos(control, SB_CTL, value, TRUE);
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        ::SendMessageA(control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&value));
    else
        ::SendMessageA(control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
}

void DDX_DateTimeCtrl(CDataExchange* pDX, int nIDC, CTime& value)
{
    SYSTEMTIME st = {};
    if (!pDX->m_bSaveAndValidate && !value.GetAsSystemTime(st))
        return;
    DDX_DateTimeCtrl(pDX, nIDC, st);
    if (pDX->m_bSaveAndValidate)
        value = CTime(st);
}

void DDX_LVIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        index = static_cast<int>(::SendMessageA(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        return;
    }
    LVITEMA clear = {};
    clear.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(control, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    if (index >= 0)
    {
        LVITEMA set = {};
        set.state = set.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(control, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&set));
    }
}

void DDX_TVText(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND control = pDX->PrepareCtrl(nIDC);
    CTreeCtrl tree_;
    tree_.m_hWnd = control; // an unbound object over the control: its end leaves the window
    CTreeCtrl* tree = &tree_;
    if (pDX->m_bSaveAndValidate)
    {
        HTREEITEM selected = tree->GetSelectedItem();
        value = selected != nullptr ? tree->GetItemText(selected) : CString();
        return;
    }
    // Depth first: the first item with the text is selected.
    std::vector<HTREEITEM> pending{tree->GetRootItem()};
    while (!pending.empty())
    {
        HTREEITEM item = pending.back();
        pending.pop_back();
        for (; item != nullptr; item = tree->GetNextSiblingItem(item))
        {
            if (tree->GetItemText(item) == value)
            {
                tree->SelectItem(item);
                return;
            }
            if (HTREEITEM child = tree->GetChildItem(item))
                pending.push_back(child);
        }
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    if (rControl.m_hWnd != nullptr)
        return;
    HWND control = pDX->PrepareCtrl(nIDC);
    if (!rControl.SubclassWindow(control))
        AfxThrowNotSupportedException(); // bound to another object already
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (pDX->m_bSaveAndValidate)
    {
        // Characters, not bytes: a UTF-8 text counts what the user typed.
        int count = static_cast<int>(halmora::Utf8ToUtf16(value.str()).size());
        if (count > nChars)
        {
            CString message;
            message.Format("Enter no more than %d characters.", nChars);
            DdxFailWith(pDX, message);
        }
    }
    else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl)
        ::SendDlgItemMessageA(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl, EM_LIMITTEXT, static_cast<WPARAM>(nChars), 0);
}

void DDV_MinMaxInt(CDataExchange* pDX, int v, int a, int b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64d and %I64d."); }
void DDV_MinMaxLong(CDataExchange* pDX, LONG v, LONG a, LONG b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64d and %I64d."); }
void DDV_MinMaxLongLong(CDataExchange* pDX, LONGLONG v, LONGLONG a, LONGLONG b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64d and %I64d."); }
void DDV_MinMaxShort(CDataExchange* pDX, short v, short a, short b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64d and %I64d."); }
void DDV_MinMaxUInt(CDataExchange* pDX, UINT v, UINT a, UINT b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64u and %I64u."); }
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD v, DWORD a, DWORD b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64u and %I64u."); }
void DDV_MinMaxByte(CDataExchange* pDX, BYTE v, BYTE a, BYTE b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64u and %I64u."); }
void DDV_MinMaxSlider(CDataExchange* pDX, DWORD v, DWORD a, DWORD b) { CheckRange(pDX, v, a, b, "Please enter an integer between %I64u and %I64u."); }
void DDV_MinMaxFloat(CDataExchange* pDX, float v, float a, float b) { CheckRange(pDX, v, a, b, "Please enter a number between %g and %g."); }
void DDV_MinMaxDouble(CDataExchange* pDX, double v, double a, double b) { CheckRange(pDX, v, a, b, "Please enter a number between %g and %g."); }

void DDV_MinMaxDateTime(CDataExchange* pDX, CTime& value, const CTime* minRange, const CTime* maxRange)
{
    if (!pDX->m_bSaveAndValidate)
        return;
    if ((minRange != nullptr && value < *minRange) || (maxRange != nullptr && value > *maxRange))
        DdxFailWith(pDX, "Please enter a date and time in the allowed range.");
}
