// The dialog manager: creation order, keyboard interface, default and cancel buttons, modal
// loops and message boxes.
#include "ControlTestSupport.h"

#include "platform/controls/Button.h"
#include "platform/controls/Edit.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/ModalHook.h"
#include "platform/controls/Static.h"
#include "platform/win/WinInput.h"

using namespace controls_test;
using namespace halmora::testing;

namespace
{
using Dialogs = ControlTest;

const char* const kScript = R"(100 DIALOGEX 0, 0, 200, 100
STYLE DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE
CAPTION "Test"
FONT 8, "MS Shell Dlg"
BEGIN
    CONTROL "&Name:", IDC_STATIC, "Static", SS_LEFT, 7, 9, 30, 8
    CONTROL "", 10, "Edit", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 40, 7, 100, 12
    CONTROL "&Loud", 11, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 25, 60, 10
    CONTROL "One", 12, "Button", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 40, 40, 10
    CONTROL "Two", 13, "Button", BS_AUTORADIOBUTTON, 50, 40, 40, 10
    CONTROL "OK", IDOK, "Button", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 90, 80, 50, 14
    CONTROL "Cancel", IDCANCEL, "Button", BS_PUSHBUTTON | WS_TABSTOP, 145, 80, 50, 14
END
)";

HWND Make(const char* script = kScript)
{
    return CreateDialogIndirectParamA(nullptr, TemplateOf(script), nullptr, &TestDialogProc, 0);
}

// The commands the dialog procedure received.
struct Commands
{
    std::vector<std::pair<int, int>> seen; // (id, code)
    DialogAnswer Recorder()
    {
        return [this](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
            if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED)
                seen.emplace_back(LOWORD(w), HIWORD(w));
            return std::nullopt;
        };
    }
};

LONG DefStyle(HWND dlg, int id) { return GetWindowLongA(GetDlgItem(dlg, id), GWL_STYLE) & 0xF; }
} // namespace

TEST_F(Dialogs, CreationSetsTheFontThenInitialisesThenFocusesTheFirstTabStop)
{
    MessageTrace trace;
    HWND dlg = Make();
    ASSERT_NE(dlg, nullptr);
    HWND edit = GetDlgItem(dlg, 10);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(trace.Of(dlg, {WM_SETFONT, WM_INITDIALOG}), (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
    EXPECT_EQ(trace.Sequence({WM_INITDIALOG, WM_SETFOCUS, DM_GETDEFID}),
              (std::vector<std::pair<HWND, UINT>>{{dlg, WM_INITDIALOG}, {edit, WM_SETFOCUS}, {dlg, DM_GETDEFID}}));
    const auto init = trace.Find(dlg, WM_INITDIALOG);
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), edit) << "wParam names the first tab stop";
    EXPECT_EQ(GetFocus(), edit);
    const auto fonts = trace.Find(edit, WM_SETFONT);
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].wParam, static_cast<WPARAM>(SendMessageA(dlg, WM_GETFONT, 0, 0)));

    // Sizes in dialog units follow the font.
    RECT units{0, 0, 200, 100};
    MapDialogRect(dlg, &units);
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
    const LONG base = GetDialogBaseUnits();
    EXPECT_NEAR(units.right, 200 * LOWORD(static_cast<DWORD>(base)) / 4, 2);

    // A procedure that answers FALSE keeps the focus where it is.
    CurrentAnswer() = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<INT_PTR> {
        return msg == WM_INITDIALOG ? std::optional<INT_PTR>(FALSE) : std::nullopt;
    };
    SetFocus(nullptr);
    std::string hidden = kScript;
    hidden.replace(hidden.find(" | WS_VISIBLE"), 13, "");
    HWND quiet = Make(hidden.c_str());
    EXPECT_EQ(GetFocus(), nullptr);
    DestroyWindow(quiet);
}

TEST_F(Dialogs, TabAndArrowsMoveThroughTabStopsAndGroups)
{
    HWND dlg = Make();
    HWND edit = GetDlgItem(dlg, 10), check = GetDlgItem(dlg, 11), one = GetDlgItem(dlg, 12), two = GetDlgItem(dlg, 13);
    HWND ok = GetDlgItem(dlg, IDOK), cancel = GetDlgItem(dlg, IDCANCEL);
    EXPECT_EQ(GetNextDlgTabItem(dlg, edit, FALSE), check);
    EXPECT_EQ(GetNextDlgTabItem(dlg, check, FALSE), one);
    EXPECT_EQ(GetNextDlgTabItem(dlg, one, FALSE), ok);
    EXPECT_EQ(GetNextDlgTabItem(dlg, cancel, FALSE), edit) << "wraps around";
    EXPECT_EQ(GetNextDlgTabItem(dlg, edit, TRUE), cancel);
    EXPECT_EQ(GetNextDlgGroupItem(dlg, one, FALSE), two);
    EXPECT_EQ(GetNextDlgGroupItem(dlg, two, FALSE), one) << "wraps within the group";
    EnableWindow(check, FALSE);
    EXPECT_EQ(GetNextDlgTabItem(dlg, edit, FALSE), one) << "disabled controls are skipped";
    EnableWindow(check, TRUE);

    MSG tab = Key(edit, WM_KEYDOWN, VK_TAB);
    EXPECT_TRUE(IsDialogMessageA(dlg, &tab));
    EXPECT_EQ(GetFocus(), check);
    SetFocus(one);
    MSG down = Key(one, WM_KEYDOWN, VK_DOWN);
    EXPECT_TRUE(IsDialogMessageA(dlg, &down));
    EXPECT_EQ(GetFocus(), two);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 13), BST_CHECKED) << "an automatic radio button is checked by the arrows";
    EXPECT_EQ(IsDlgButtonChecked(dlg, 12), BST_UNCHECKED);
    EXPECT_TRUE(GetWindowLongA(two, GWL_STYLE) & WS_TABSTOP) << "the checked radio button is its group's tab stop";
    EXPECT_FALSE(GetWindowLongA(one, GWL_STYLE) & WS_TABSTOP);

    // A message for another window is not the dialog's.
    HWND other = Make();
    MSG foreign = Key(GetDlgItem(other, 10), WM_KEYDOWN, VK_TAB);
    EXPECT_FALSE(IsDialogMessageA(dlg, &foreign));
}

TEST_F(Dialogs, EnterAndEscapePressTheDefaultAndCancelButtons)
{
    Commands commands;
    CurrentAnswer() = commands.Recorder();
    HWND dlg = Make();
    HWND edit = GetDlgItem(dlg, 10), cancel = GetDlgItem(dlg, IDCANCEL);
    MSG enter = Key(edit, WM_KEYDOWN, VK_RETURN);
    EXPECT_TRUE(IsDialogMessageA(dlg, &enter));
    MSG escape = Key(edit, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(IsDialogMessageA(dlg, &escape));
    EXPECT_EQ(commands.seen, (std::vector<std::pair<int, int>>{{IDOK, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));

    // A focused push button is the default while it has the focus.
    commands.seen.clear();
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
    EXPECT_EQ(GetFocus(), cancel);
    EXPECT_EQ(DefStyle(dlg, IDCANCEL), static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(DefStyle(dlg, IDOK), static_cast<LONG>(BS_PUSHBUTTON));
    MSG onCancel = Key(cancel, WM_KEYDOWN, VK_RETURN);
    IsDialogMessageA(dlg, &onCancel);
    SendMessageA(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(edit), TRUE);
    EXPECT_EQ(DefStyle(dlg, IDOK), static_cast<LONG>(BS_DEFPUSHBUTTON)) << "the dialog's default comes back";
    EXPECT_EQ(DefStyle(dlg, IDCANCEL), static_cast<LONG>(BS_PUSHBUTTON));

    // DM_SETDEFID moves the default.
    SendMessageA(dlg, DM_SETDEFID, IDCANCEL, 0);
    EXPECT_EQ(SendMessageA(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDCANCEL, DC_HASDEFID));
    EXPECT_EQ(DefStyle(dlg, IDCANCEL), static_cast<LONG>(BS_DEFPUSHBUTTON));
    MSG again = Key(edit, WM_KEYDOWN, VK_RETURN);
    IsDialogMessageA(dlg, &again);
    EXPECT_EQ(commands.seen, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}, {IDCANCEL, BN_CLICKED}}));

    // Closing the dialog is its Cancel button.
    commands.seen.clear();
    SendMessageA(dlg, WM_CLOSE, 0, 0);
    PumpUntilIdle();
    EXPECT_EQ(commands.seen, (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
}

TEST_F(Dialogs, MnemonicsMoveTheFocusOrPressButtons)
{
    Commands commands;
    CurrentAnswer() = commands.Recorder();
    HWND dlg = Make();
    HWND edit = GetDlgItem(dlg, 10), ok = GetDlgItem(dlg, IDOK);
    SetFocus(ok);
    MSG altN = Key(ok, WM_SYSCHAR, 'n');
    EXPECT_TRUE(IsDialogMessageA(dlg, &altN));
    EXPECT_EQ(GetFocus(), edit) << "a label's mnemonic focuses the control after it";

    SetFocus(ok);
    MSG l = Key(ok, WM_CHAR, 'L'); // a button does not want characters: mnemonics without Alt
    EXPECT_TRUE(IsDialogMessageA(dlg, &l));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 11), BST_CHECKED);
    EXPECT_EQ(commands.seen, (std::vector<std::pair<int, int>>{{11, BN_CLICKED}}));

    // In the edit, characters are text.
    SetFocus(edit);
    MSG typed = Key(edit, WM_CHAR, 'n');
    EXPECT_TRUE(IsDialogMessageA(dlg, &typed));
    char text[16];
    GetDlgItemTextA(dlg, 10, text, sizeof text);
    EXPECT_STREQ(text, "n");
}

// A subclass of the edit that throws away digits.
WNDPROC gEditOriginal = nullptr;
std::vector<WPARAM> gCharsSeen;
LRESULT NoDigits(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_CHAR)
        gCharsSeen.push_back(wParam);
    if (msg == WM_CHAR && wParam >= '0' && wParam <= '9')
        return 0;
    return CallWindowProcA(gEditOriginal, hwnd, msg, wParam, lParam);
}

TEST_F(Dialogs, ASubclassedEditSeesAndFiltersTheTypedCharacters)
{
    HWND dlg = Make();
    HWND edit = GetDlgItem(dlg, 10);
    gEditOriginal = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoDigits)));
    SetFocus(edit);
    PumpUntilIdle();
    gCharsSeen.clear();
    for (auto [key, text] : {std::pair{Qt::Key_A, "a"}, {Qt::Key_1, "1"}, {Qt::Key_B, "b"}, {Qt::Key_2, "2"}})
        KeyPress(edit, key, Qt::NoModifier, QString::fromLatin1(text));
    PumpUntilIdle();
    char text[16];
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(gCharsSeen, (std::vector<WPARAM>{'a', '1', 'b', '2'})) << "every character reached the subclass";
    EXPECT_EQ(GetWindowTextLengthA(edit), 2);
}

TEST_F(Dialogs, AModalDialogRunsItsOwnLoopWithTheOwnerDisabled)
{
    HWND owner = Parent();
    int step = 0;
    bool ownerDisabled = false;
    std::vector<int> focusSeen; // the id of the focused control at each idle moment
    auto previous = halmora::controls::SetModalIdleHook([&](HWND dlg) {
        focusSeen.push_back(GetDlgCtrlID(GetFocus()));
        switch (step++)
        {
        case 0:
            ownerDisabled = !IsWindowEnabled(owner);
            KeyPress(dlg, Qt::Key_Tab);
            break;
        case 1: KeyPress(dlg, Qt::Key_Backtab, Qt::ShiftModifier); break;
        case 2: KeyPress(dlg, Qt::Key_Escape); break;
        default: break;
        }
    });
    CurrentAnswer() = [](HWND dlg, UINT msg, WPARAM w, LPARAM) -> std::optional<INT_PTR> {
        if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL))
        {
            EndDialog(dlg, LOWORD(w) == IDOK ? 7 : 9);
            return TRUE;
        }
        return std::nullopt;
    };
    const INT_PTR result = DialogBoxIndirectParamA(nullptr, TemplateOf(kScript), owner, &TestDialogProc, 0);
    halmora::controls::SetModalIdleHook(previous);
    EXPECT_EQ(result, 9) << "Escape ended it through IDCANCEL";
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "the owner is enabled again";
    ASSERT_GE(focusSeen.size(), 3u);
    EXPECT_EQ(focusSeen[0], 10);
    EXPECT_EQ(focusSeen[1], 11) << "Tab";
    EXPECT_EQ(focusSeen[2], 10) << "Shift+Tab";
    EXPECT_EQ(DialogBoxParamA(nullptr, "no such dialog", owner, &TestDialogProc, 0), -1);
}

TEST_F(Dialogs, MessageBoxesAnswerWithTheButtonPressed)
{
    std::string shownText;
    auto previous = halmora::controls::SetModalIdleHook([&](HWND box) {
        char text[128];
        GetDlgItemTextA(box, kMessageBoxTextId, text, sizeof text);
        shownText = text;
        SendMessageA(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Save the project?", "Halmora", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(shownText, "Save the project?");

    // Escape: OK for a box with OK alone; nothing for Yes/No.
    int escapes = 0;
    halmora::controls::SetModalIdleHook([&](HWND box) {
        if (escapes++ == 0)
            KeyPress(box, Qt::Key_Escape);
        else
            SendMessageA(GetDlgItem(box, IDYES), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Done.", nullptr, MB_OK), IDOK);
    escapes = 0;
    EXPECT_EQ(MessageBoxA(nullptr, "Really?", nullptr, MB_YESNO), IDYES) << "Escape did not close it";
    halmora::controls::SetModalIdleHook(previous);
}
