// Dialogs: data exchange over every control kind in both directions, a validation failure
// that keeps the dialog open with its message, and a property sheet that applies only the
// pages that changed. Dialogs are answered by the testing scripts.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"

#include <string>
#include <vector>

using namespace halmora::testing;

namespace
{
int Id(const char* name)
{
    return static_cast<int>(halmora::res::ResourceIdByName(name).value_or(0));
}

CString TextOfItem(HWND dialog, const char* name)
{
    CString text;
    CWnd::FromHandle(dialog)->GetDlgItemText(Id(name), text);
    return text;
}

class CEveryControlDialog : public CDialog
{
public:
    CEveryControlDialog() : CDialog("IDD_CONTROL_DEMO") {}

    CString name = "Take 7";
    int latency = 256;
    int algorithm = 1;
    CString track = "Drums";
    int normalize = 1;
    int output = 2;
    int volume = 40;
    int progress = 60;
    CTime date = CTime(2024, 5, 17, 0, 0, 0);
    int listRow = 1;
    CString treeText = "Bus B";
    int scroll = 30;
    CString notes = "two\r\nlines";

protected:
    BOOL OnInitDialog() override
    {
        m_algorithm.SubclassDlgItem(Id("IDC_DEMO_ALGORITHM"), this);
        for (const char* a : {"Fast", "Balanced", "Precise"})
            m_algorithm.AddString(a);
        CListBox* tracks = static_cast<CListBox*>(GetDlgItem(Id("IDC_DEMO_TRACKS")));
        tracks->ResetContent();
        for (const char* t : {"Vocals", "Drums", "Bass"})
            tracks->AddString(t);
        CListCtrl* list = static_cast<CListCtrl*>(GetDlgItem(Id("IDC_DEMO_LIST")));
        list->DeleteAllItems();
        list->InsertColumn(0, "Take", 0, 80);
        for (const char* r : {"one", "two", "three"})
            list->InsertItem(list->GetItemCount(), r);
        CTreeCtrl* tree = static_cast<CTreeCtrl*>(GetDlgItem(Id("IDC_DEMO_TREE")));
        tree->DeleteAllItems();
        HTREEITEM buses = tree->InsertItem("Buses");
        tree->InsertItem("Bus A", buses);
        tree->InsertItem("Bus B", buses);
        static_cast<CSliderCtrl*>(GetDlgItem(Id("IDC_DEMO_VOLUME")))->SetRange(0, 100);
        static_cast<CProgressCtrl*>(GetDlgItem(Id("IDC_DEMO_PROGRESS")))->SetRange32(0, 100);
        static_cast<CScrollBar*>(GetDlgItem(Id("IDC_DEMO_SCROLL")))->SetScrollRange(0, 100);
        return CDialog::OnInitDialog();
    }

    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, Id("IDC_DEMO_NAME"), name);
        DDV_MaxChars(pDX, name, 12);
        DDX_Text(pDX, Id("IDC_DEMO_LATENCY"), latency);
        DDV_MinMaxInt(pDX, latency, 32, 4096);
        DDX_Text(pDX, Id("IDC_DEMO_NOTES"), notes);
        DDX_CBIndex(pDX, Id("IDC_DEMO_ALGORITHM"), algorithm);
        DDX_LBString(pDX, Id("IDC_DEMO_TRACKS"), track);
        DDX_Check(pDX, Id("IDC_DEMO_NORMALIZE"), normalize);
        DDX_Radio(pDX, Id("IDC_DEMO_MONO"), output);
        DDX_Slider(pDX, Id("IDC_DEMO_VOLUME"), volume);
        DDX_Progress(pDX, Id("IDC_DEMO_PROGRESS"), progress);
        DDX_DateTimeCtrl(pDX, Id("IDC_DEMO_DATE"), date);
        DDX_LVIndex(pDX, Id("IDC_DEMO_LIST"), listRow);
        DDX_TVText(pDX, Id("IDC_DEMO_TREE"), treeText);
        DDX_Scroll(pDX, Id("IDC_DEMO_SCROLL"), scroll);
    }

    CComboBox m_algorithm;
};

class MfcDialog : public GuiTest
{
protected:
    void SetUp() override
    {
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

TEST_F(MfcDialog, DataExchangeShowsEveryControlKindAndSavesWhatTheUserChanged)
{
    CEveryControlDialog dlg;
    std::vector<std::string> shown;
    ModalScript script;
    script.Dialog(
        "Halmora controls",
        [&](HWND h) {
            CWnd* w = CWnd::FromHandle(h);
            // What the members put into the controls.
            shown.push_back(std::string(TextOfItem(h, "IDC_DEMO_NAME")));
            shown.push_back(std::string(TextOfItem(h, "IDC_DEMO_LATENCY")));
            shown.push_back(std::to_string(w->SendDlgItemMessage(Id("IDC_DEMO_ALGORITHM"), CB_GETCURSEL)));
            shown.push_back(std::to_string(w->SendDlgItemMessage(Id("IDC_DEMO_TRACKS"), LB_GETCURSEL)));
            shown.push_back(std::to_string(w->IsDlgButtonChecked(Id("IDC_DEMO_NORMALIZE"))));
            shown.push_back(std::to_string(w->GetCheckedRadioButton(Id("IDC_DEMO_MONO"), Id("IDC_DEMO_SURROUND"))));
            shown.push_back(std::to_string(w->SendDlgItemMessage(Id("IDC_DEMO_VOLUME"), TBM_GETPOS)));
            shown.push_back(std::to_string(w->SendDlgItemMessage(Id("IDC_DEMO_PROGRESS"), PBM_GETPOS)));
            // The user changes every kind.
            w->SetDlgItemText(Id("IDC_DEMO_NAME"), "Take 8");
            w->SetDlgItemText(Id("IDC_DEMO_LATENCY"), " 1024 ");
            w->SetDlgItemText(Id("IDC_DEMO_NOTES"), "one line");
            w->SendDlgItemMessage(Id("IDC_DEMO_ALGORITHM"), CB_SETCURSEL, 2);
            w->SendDlgItemMessage(Id("IDC_DEMO_TRACKS"), LB_SETCURSEL, 2);
            w->CheckDlgButton(Id("IDC_DEMO_NORMALIZE"), BST_UNCHECKED);
            w->CheckRadioButton(Id("IDC_DEMO_MONO"), Id("IDC_DEMO_SURROUND"), Id("IDC_DEMO_MONO"));
            w->SendDlgItemMessage(Id("IDC_DEMO_VOLUME"), TBM_SETPOS, TRUE, 75);
            w->SendDlgItemMessage(Id("IDC_DEMO_PROGRESS"), PBM_SETPOS, 10);
            SYSTEMTIME st = {};
            st.wYear = 2025;
            st.wMonth = 1;
            st.wDay = 2;
            w->SendDlgItemMessage(Id("IDC_DEMO_DATE"), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
            static_cast<CListCtrl*>(w->GetDlgItem(Id("IDC_DEMO_LIST")))->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
            static_cast<CListCtrl*>(w->GetDlgItem(Id("IDC_DEMO_LIST")))->SetItemState(1, 0, LVIS_SELECTED);
            CTreeCtrl* tree = static_cast<CTreeCtrl*>(w->GetDlgItem(Id("IDC_DEMO_TREE")));
            tree->SelectItem(tree->GetRootItem());
            ::SetScrollPos(::GetDlgItem(h, Id("IDC_DEMO_SCROLL")), SB_CTL, 80, TRUE);
        },
        IDOK);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, (std::vector<std::string>{"Take 7", "256", "1", "1", "1", std::to_string(Id("IDC_DEMO_SURROUND")), "40", "60"}));
    EXPECT_STREQ(dlg.name, "Take 8");
    EXPECT_EQ(dlg.latency, 1024);
    EXPECT_STREQ(dlg.notes, "one line");
    EXPECT_EQ(dlg.algorithm, 2);
    EXPECT_STREQ(dlg.track, "Bass");
    EXPECT_EQ(dlg.normalize, 0);
    EXPECT_EQ(dlg.output, 0);
    EXPECT_EQ(dlg.volume, 75);
    EXPECT_EQ(dlg.progress, 10);
    EXPECT_EQ(dlg.date.GetYear(), 2025);
    EXPECT_EQ(dlg.date.GetDay(), 2);
    EXPECT_EQ(dlg.listRow, 2);
    EXPECT_STREQ(dlg.treeText, "Buses");
    EXPECT_EQ(dlg.scroll, 80);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the dialog is gone after DoModal";
}

TEST_F(MfcDialog, ARefusedValueKeepsTheDialogOpenWithItsMessageUntilCorrected)
{
    CEveryControlDialog dlg;
    int focusedAfterFailure = 0;
    ModalScript script;
    script.Dialog("Halmora controls", [](HWND h) { SetDlgItemTextA(h, Id("IDC_DEMO_LATENCY"), "9000"); }, IDOK)
        .MessageBox("between 32 and 4096", IDOK)
        .Dialog(
            "Halmora controls",
            [&](HWND h) {
                focusedAfterFailure = ::GetDlgCtrlID(::GetFocus());
                SetDlgItemTextA(h, Id("IDC_DEMO_LATENCY"), "abc");
            },
            IDOK)
        .MessageBox("integer", IDOK)
        .Dialog("Halmora controls", [](HWND h) { SetDlgItemTextA(h, Id("IDC_DEMO_LATENCY"), "2048"); }, IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(focusedAfterFailure, Id("IDC_DEMO_LATENCY")) << "the refused control has the focus";
    EXPECT_EQ(dlg.latency, 2048);
    EXPECT_EQ(script.Remaining(), 0u);

    CEveryControlDialog cancelled;
    ModalScript cancel;
    cancel.Dialog("Halmora controls", [](HWND h) { SetDlgItemTextA(h, Id("IDC_DEMO_NAME"), "changed"); }, IDCANCEL);
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_STREQ(cancelled.name, "Take 7") << "Cancel saves nothing";
}

class CCountingPage : public CPropertyPage
{
public:
    CCountingPage(const char* templateName, const char* field) : CPropertyPage(templateName), field_(field) {}
    int applied = 0;
    CString value = "1";

protected:
    BOOL OnInitDialog() override
    {
        BOOL result = CPropertyPage::OnInitDialog();
        ready_ = true; // the values shown by the exchange are no change of the user's
        return result;
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, Id(field_), value);
        DDV_MaxChars(pDX, value, 5);
    }
    BOOL OnApply() override
    {
        ++applied;
        return CPropertyPage::OnApply();
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (ready_ && HIWORD(static_cast<uintptr_t>(wParam)) == EN_CHANGE)
            SetModified(TRUE);
        return CPropertyPage::OnCommand(wParam, lParam);
    }

private:
    const char* field_;
    bool ready_ = false;
};

TEST_F(MfcDialog, ASheetOfThreePagesAppliesOnlyThePagesThatChanged)
{
    CCountingPage general("IDD_MFC_PAGE_GENERAL", "IDC_MFC_TITLE");
    CCountingPage audio("IDD_MFC_PAGE_AUDIO", "IDC_MFC_RATE");
    CCountingPage advanced("IDD_MFC_PAGE_ADVANCED", "IDC_MFC_UNDO_STEPS");
    CPropertySheet sheet("Settings");
    sheet.AddPage(&general);
    sheet.AddPage(&audio);
    sheet.AddPage(&advanced);
    BOOL applyBefore = TRUE, applyAfterChange = FALSE;
    int activeAfterRefusal = -1;
    ModalScript script;
    script
        .Dialog(
            "Settings",
            [&](HWND h) {
                EXPECT_EQ(sheet.m_hWnd, h);
                applyBefore = ::IsWindowEnabled(::GetDlgItem(h, ID_APPLY_NOW));
                EXPECT_TRUE(sheet.SetActivePage(1));
                ::SetDlgItemTextA(audio.m_hWnd, Id("IDC_MFC_RATE"), "48000");
                applyAfterChange = ::IsWindowEnabled(::GetDlgItem(h, ID_APPLY_NOW));
                ::SetDlgItemTextA(audio.m_hWnd, Id("IDC_MFC_RATE"), "4800000"); // refused on leaving
            },
            ID_APPLY_NOW)
        .MessageBox("no more than 5", IDOK)
        .Dialog(
            "Settings",
            [&](HWND) {
                activeAfterRefusal = sheet.GetActiveIndex();
                ::SetDlgItemTextA(audio.m_hWnd, Id("IDC_MFC_RATE"), "44100");
            },
            IDOK);
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_FALSE(applyBefore);
    EXPECT_TRUE(applyAfterChange);
    EXPECT_EQ(activeAfterRefusal, 1);
    EXPECT_EQ(audio.applied, 1);
    EXPECT_STREQ(audio.value, "44100");
    EXPECT_EQ(general.applied, 0) << "an unchanged page is not applied";
    EXPECT_EQ(advanced.applied, 0);
    EXPECT_FALSE(audio.IsModified());
}
} // namespace

TEST_F(MfcDialog, ATemplateCopyWithAFontOfItsOwnMakesTheDialog)
{
    CDialogTemplate copy;
    EXPECT_FALSE(copy.Load("IDD_NO_SUCH_DIALOG"));
    ASSERT_TRUE(copy.Load("IDD_CONTROL_DEMO"));
    ASSERT_TRUE(copy.SetFont("DejaVu Serif", 12));
    CString face;
    WORD size = 0;
    ASSERT_TRUE(copy.GetFont(face, size));
    EXPECT_STREQ(face, "DejaVu Serif");
    EXPECT_EQ(size, 12);
    LPCDLGTEMPLATEA detached = copy.Detach();
    EXPECT_EQ(copy.m_hTemplate, nullptr);
    {
        CEveryControlDialog dlg;
        ASSERT_TRUE(dlg.CreateIndirect(detached));
        LOGFONTA lf{};
        ASSERT_TRUE(GetObjectA(reinterpret_cast<HFONT>(dlg.SendMessage(WM_GETFONT)), sizeof lf, &lf));
        EXPECT_STREQ(lf.lfFaceName, "DejaVu Serif");
        dlg.DestroyWindow();
    }
    CDialogTemplate::Free(detached);
}
