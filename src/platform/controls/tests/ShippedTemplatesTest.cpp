// The program's own resource scripts (resources/dialogs, resources/menus): they read without
// errors, and every dialog in them can be made with all its controls.
#include "ControlTestSupport.h"

using namespace controls_test;

namespace
{
using ShippedTemplates = ControlTest;

INT_PTR QuietProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG ? TRUE : FALSE; }
} // namespace

TEST_F(ShippedTemplates, ReadWithoutErrorsAndMakeEveryControl)
{
    InitCommonControls();
    const halmora::res::ResourceScripts& scripts = halmora::res::ProgramResources();
    for (const std::string& e : scripts.errors())
        ADD_FAILURE() << e;
    ASSERT_FALSE(scripts.Dialogs().empty());
    HWND host = Parent(800, 600); // for the pages and tool bars (child dialogs)
    for (const halmora::res::DialogTemplate& t : scripts.Dialogs())
    {
        HWND dlg = CreateDialogIndirectParamA(nullptr, &t, (t.style & WS_CHILD) ? host : nullptr, &QuietProc, 0);
        ASSERT_NE(dlg, nullptr) << t.name.ToString();
        for (const halmora::res::DialogItemTemplate& item : t.items)
            if (item.id != -1 && item.id != 0xFFFF)
                EXPECT_NE(GetDlgItem(dlg, item.id), nullptr) << t.name.ToString() << " control " << item.id;
        DestroyWindow(dlg);
    }
}
