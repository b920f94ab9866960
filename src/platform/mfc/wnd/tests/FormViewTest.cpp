// A form view in a frame: the template's controls as a pane without a frame of its own, data
// exchange at the initial update, control notifications through the view's map and on to
// its document.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"

using namespace halmora::testing;

namespace
{
int FormId(const char* name)
{
    return static_cast<int>(halmora::res::ResourceIdByName(name).value_or(0));
}

class CRateDoc : public CDocument
{
    DECLARE_DYNCREATE(CRateDoc)
public:
    int ditherClicks = 0;

protected:
    void OnDither() { ++ditherClicks; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRateDoc, CDocument)
BEGIN_MESSAGE_MAP(CRateDoc, CDocument)
    ON_BN_CLICKED(9212, &CRateDoc::OnDither)
END_MESSAGE_MAP()

class CRateForm : public CFormView
{
    DECLARE_DYNCREATE(CRateForm)
public:
    CRateForm() : CFormView("IDD_MFC_PAGE_AUDIO") {}
    int rate = 48000;
    int rateChanges = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, FormId("IDC_MFC_RATE"), rate); }
    void OnRateChange() { ++rateChanges; }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CRateForm, CFormView)
BEGIN_MESSAGE_MAP(CRateForm, CFormView)
    ON_EN_CHANGE(9211, &CRateForm::OnRateChange)
END_MESSAGE_MAP()

class MfcForm : public GuiTest
{
};

TEST_F(MfcForm, TheTemplatesControlsFormAPaneWhoseNotificationsReachViewAndDocument)
{
    ASSERT_EQ(FormId("IDC_MFC_DITHER"), 9212);
    ASSERT_EQ(FormId("IDC_MFC_RATE"), 9211);
    auto* doc = new CRateDoc;
    doc->m_bAutoDelete = FALSE;
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CRateForm);
    context.m_pCurrentDoc = doc;
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Form", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300), nullptr, nullptr, 0, &context));
    frame->InitialUpdateFrame(doc, TRUE);
    PumpUntilIdle();
    auto* form = static_cast<CRateForm*>(frame->GetActiveView());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->IsKindOf(RUNTIME_CLASS(CFormView)));
    EXPECT_EQ(form->GetDocument(), doc);
    EXPECT_EQ(form->GetStyle() & (WS_CAPTION | WS_POPUP), 0u) << "a pane, no window of its own";
    CString text;
    form->GetDlgItemText(FormId("IDC_MFC_RATE"), text);
    EXPECT_STREQ(text, "48000") << "the members went into the controls at the initial update";
    const int changesBefore = form->rateChanges;
    form->SetDlgItemText(FormId("IDC_MFC_RATE"), "44100");
    EXPECT_GT(form->rateChanges, changesBefore);
    ASSERT_TRUE(form->UpdateData(TRUE));
    EXPECT_EQ(form->rate, 44100);
    ClickControl(form->m_hWnd, FormId("IDC_MFC_DITHER"));
    PumpUntilIdle();
    EXPECT_EQ(doc->ditherClicks, 1) << "a notification the view does not take goes to its document";
    frame->DestroyWindow();
    delete doc;
}
} // namespace
