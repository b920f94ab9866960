#include "app/AppPrompts.h"

#include "app/AppResources.h"
#include "app/MainFrame.h"

#include "osal/ProgramText.h"
#include "platform/controls/MessageBox.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <string>

namespace halmora::app
{
namespace
{
// The program's question dialog: the text, up to four buttons with the callers' captions, and
// the "do not ask again" box when asked for. Ends with the button's number (1 to 4), or 0 when
// closed without a button.
class CQuestionDialog : public CDialog
{
public:
    CQuestionDialog(const model::PromptRequest& request, int32_t buttons)
        : CDialog(IDD_APP_QUESTION, GetMainFrame()), m_request(request), m_buttons(buttons)
    {
    }
    bool m_dontAskTicked = false;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CenterWindow();
        SetDlgItemTextA(m_hWnd, IDC_QUESTION_TEXT, m_request.text.c_str());
        for (int32_t i = 0; i < 4; ++i)
        {
            const int id = static_cast<int>(IDC_QUESTION_BUTTON1) + i;
            if (i < m_buttons)
                SetDlgItemTextA(m_hWnd, id, m_request.captions[i].c_str());
            else if (CWnd* button = GetDlgItem(id))
                button->ShowWindow(SW_HIDE);
        }
        if (m_request.askShown)
            if (CWnd* box = GetDlgItem(IDC_QUESTION_DONT_ASK))
                box->ShowWindow(SW_SHOW);
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        const UINT id = LOWORD(wParam);
        if (HIWORD(wParam) == BN_CLICKED && id >= IDC_QUESTION_BUTTON1 && id < IDC_QUESTION_BUTTON1 + 4)
        {
            m_dontAskTicked = ::IsDlgButtonChecked(m_hWnd, IDC_QUESTION_DONT_ASK) == BST_CHECKED;
            EndDialog(static_cast<int>(id - IDC_QUESTION_BUTTON1) + 1);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnCancel() override { EndDialog(0); }

private:
    model::PromptRequest m_request;
    int32_t m_buttons;
};

int32_t AskQuestion(const model::PromptRequest& request, int32_t buttons, bool* dontAskTicked)
{
    CZoneOfModalDialog zone;
    CQuestionDialog dialog(request, buttons);
    const INT_PTR result = dialog.DoModal();
    if (dontAskTicked)
        *dontAskTicked = dialog.m_dontAskTicked;
    return result < 0 ? 0 : static_cast<int32_t>(result);
}

std::string Caption()
{
    const char* text = GetProgramText(IDR_MAINFRAME, "Halmora");
    return text ? text : "Halmora";
}
} // namespace

model::PromptAnswer InteractivePrompts::Ask(const model::PromptRequest& request)
{
    model::PromptAnswer answer;
    switch (request.kind)
    {
    case model::PromptKind::MessageBox:
    {
        CZoneOfModalDialog zone;
        answer.result = MessageBoxA(GetMainFrameHwnd(), request.text.c_str(), Caption().c_str(), request.boxType);
        break;
    }
    case model::PromptKind::TwoButton:
    {
        bool ticked = false;
        const int32_t button = AskQuestion(request, 2, &ticked);
        answer.result = button == 1 ? 1 : 0;
        answer.askUnticked = request.askShown && !ticked;
        break;
    }
    case model::PromptKind::ThreeButton:
    {
        static constexpr int32_t kResults[] = {2, 1, 2, 5};
        answer.result = kResults[AskQuestion(request, 3, nullptr)];
        break;
    }
    case model::PromptKind::FourButton:
    {
        static constexpr int32_t kResults[] = {6, 1, 2, 5, 6};
        answer.result = kResults[AskQuestion(request, 4, nullptr)];
        break;
    }
    case model::PromptKind::OverwriteQuery:
    {
        // captions[0] is the title, 1 to 3 the buttons: the answer is the button's index.
        model::PromptRequest buttons = request;
        for (int i = 0; i < 3; ++i)
            buttons.captions[i] = request.captions[i + 1];
        buttons.captions[3].clear();
        const int32_t button = AskQuestion(buttons, 3, nullptr);
        answer.result = button == 0 ? 2 : button - 1;
        break;
    }
    case model::PromptKind::FileDialog:
    {
        CZoneOfModalDialog zone;
        answer = RunFileDialog(request);
        break;
    }
    }
    return answer;
}

InteractivePrompts& AppInteractivePrompts()
{
    static InteractivePrompts prompts;
    return prompts;
}
} // namespace halmora::app
