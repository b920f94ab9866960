// Scripted answers for modal loops: a message box, a dialog whose button opens a message box,
// a menu item inside a sub-menu, and what is not expected.
#include "platform/controls/Dialogs.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"
#include "platform/menus/Menus.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"

#include <gtest/gtest-spi.h>

using namespace halmora::testing;

namespace
{
using Scripted = GuiTest;

const char* kScript = R"(
#define IDD_NAME 7100
#define IDC_NAME 7101
#define IDC_CHECK 7102
IDD_NAME DIALOGEX 0, 0, 180, 70
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Name the take"
BEGIN
    CONTROL "", IDC_NAME, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 8, 8, 164, 14
    CONTROL "Check", IDC_CHECK, "Button", BS_PUSHBUTTON | WS_TABSTOP, 8, 48, 50, 14
    CONTROL "OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP, 122, 48, 50, 14
END
)";

std::string gName;

INT_PTR NameProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_INITDIALOG)
        return TRUE;
    if (msg == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == 7102)
    {
        // The button asks before it does anything.
        if (MessageBoxA(dlg, "Really check the name?", "Halmora", MB_YESNO) == IDYES)
            SetDlgItemTextA(dlg, 7101, "checked");
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == IDOK)
    {
        char text[64] = {};
        GetDlgItemTextA(dlg, 7101, text, sizeof text);
        gName = text;
        EndDialog(dlg, IDOK);
        return TRUE;
    }
    return FALSE;
}

HWND Owner()
{
    static bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &DefWindowProcA;
        wc.lpszClassName = "ScriptOwner";
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
    HWND hwnd = CreateWindowExA(0, "ScriptOwner", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
    SetActiveWindow(hwnd);
    return hwnd;
}
} // namespace

TEST_F(Scripted, DialogsMessageBoxesAndMenusAreAnsweredInTurn)
{
    InitCommonControls();
    HWND owner = Owner();
    halmora::res::ResourceScripts scripts;
    scripts.LoadText(kScript, "script.dlg");
    ASSERT_TRUE(scripts.errors().empty());
    const halmora::res::DialogTemplate* tmpl = &scripts.Dialogs().front();

    ModalScript script;
    // Each step on its own turn of the loop: typed characters arrive before Enter does.
    script.MessageBox("Save changes", IDNO)
        .Dialog(
            "#7100",
            [](HWND dlg) {
                SetFocus(GetDlgItem(dlg, 7101));
                TypeText(dlg, "Take5");
            },
            0)
        .Keys({Qt::Key_Return})
        .Dialog("Name the take", [](HWND dlg) { ClickControl(dlg, 7102); }, 0)
        .MessageBox("Really check", IDYES)
        .Dialog("Name the take", nullptr, IDOK) // the clicked button has the focus: Enter would press it
        .MenuChoose(202);

    EXPECT_EQ(MessageBoxA(owner, "Save changes to the project?", "Halmora", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl, owner, &NameProc, 0), IDOK);
    EXPECT_EQ(gName, "Take5");
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, tmpl, owner, &NameProc, 0), IDOK);
    EXPECT_EQ(gName, "checked");

    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    AppendMenuA(sub, MF_STRING, 201, "One");
    AppendMenuA(sub, MF_STRING, 202, "Two");
    AppendMenuA(menu, MF_STRING, 101, "First");
    AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, owner, nullptr), 202);
    DestroyMenu(menu);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"message box: Save changes to the project?", "dialog #7100",
                                                       "message box: Really check the name?", "dialog #7100", "menu"}));
}

TEST_F(Scripted, AnUnexpectedBoxFailsAndIsClosed)
{
    HWND owner = Owner();
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(
        {
            ModalScript script;
            answer = MessageBoxA(owner, "Nobody expects this", "Halmora", MB_OKCANCEL);
        },
        "unexpected modal: message box: Nobody expects this");
    EXPECT_EQ(answer, IDCANCEL);
}
