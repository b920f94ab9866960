// The demonstration dialog of the controls, for people to look at: every control kind once,
// made from the template IDD_CONTROL_DEMO (resources/dialogs/demo.dlg) with its menu bar
// (resources/menus/demo.menu). Writes a PNG of the dialog to the path given (screenshot.sh runs
// it under Xvfb; HALMORA_DPI=192 shows it at 200 %), or runs until closed without a path.
#include "platform/base/CrtString.h"
#include "platform/controls/ControlBars.h"
#include "platform/controls/DateTime.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Edit.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListView.h"
#include "platform/controls/ListBox.h"
#include "platform/controls/ComboBox.h"
#include "platform/controls/Button.h"
#include "platform/controls/RangeControls.h"
#include "platform/controls/Tab.h"
#include "platform/controls/TreeView.h"
#include "platform/gdi/Gdi.h"
#include "platform/menus/Accelerators.h"
#include "platform/menus/Menus.h"
#include "platform/msg/MessagePump.h"
#include "platform/msg/MessageQueue.h"
#include "platform/res/ResourceScript.h"
#include "platform/win/WinScroll.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
HWND gDialog = nullptr;
HACCEL gAccelerators = nullptr;

int Id(const char* name) { return static_cast<int>(halmora::res::ResourceIdByName(name).value_or(0)); }
HWND Item(const char* name) { return GetDlgItem(gDialog, Id(name)); }

HIMAGELIST MakeImages()
{
    const int side = MulDiv(16, halmora::gdi::ScreenDpi(), 96);
    HIMAGELIST images = ImageList_Create(side, side, ILC_COLOR32 | ILC_MASK, 4, 4);
    for (LPCSTR icon : {IDI_INFORMATION, IDI_WARNING, IDI_ERROR, IDI_QUESTION})
        ImageList_AddIcon(images, LoadIconA(nullptr, icon));
    return images;
}

DWORD StreamText(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done)
{
    auto* text = reinterpret_cast<std::string*>(cookie);
    const size_t n = std::min<size_t>(static_cast<size_t>(cb), text->size());
    std::memcpy(buffer, text->data(), n);
    text->erase(0, n);
    *done = static_cast<LONG>(n);
    return 0;
}

void Fill()
{
    HIMAGELIST images = MakeImages();

    HWND toolbar = Item("IDC_DEMO_TOOLBAR");
    SendMessageA(toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    TBBUTTON buttons[] = {
        {0, Id("ID_DEMO_NEW"), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {1, Id("ID_DEMO_OPEN"), TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1},
        {0, 0, 0, BTNS_SEP, {}, 0, -1},
        {2, Id("ID_DEMO_SAVE"), TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1},
        {3, Id("ID_DEMO_ABOUT"), 0, BTNS_BUTTON, {}, 0, -1},
    };
    SendMessageA(toolbar, TB_ADDBUTTONSA, std::size(buttons), reinterpret_cast<LPARAM>(buttons));

    HWND combo = Item("IDC_DEMO_ALGORITHM");
    for (const char* s : {"Time stretch: best quality", "Time stretch: fast", "Resample only"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(combo, CB_SETCURSEL, 0, 0);

    HWND tracks = Item("IDC_DEMO_TRACKS");
    for (const char* s : {"Vocals", "Guitar", "Bass", "Drums", "Keys"})
        SendMessageA(tracks, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendMessageA(tracks, LB_SETCURSEL, 1, 0);

    CheckDlgButton(gDialog, Id("IDC_DEMO_NORMALIZE"), BST_CHECKED);
    CheckRadioButton(gDialog, Id("IDC_DEMO_MONO"), Id("IDC_DEMO_SURROUND"), Id("IDC_DEMO_STEREO"));

    HWND list = Item("IDC_DEMO_LIST");
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
    SendMessageA(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(ImageList_Duplicate(images)));
    const char* titles[] = {"Object", "Length", "Peak"};
    const int widths[] = {130, 70, 60};
    for (int c = 0; c < 3; ++c)
    {
        LVCOLUMNA col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        col.fmt = c == 0 ? LVCFMT_LEFT : LVCFMT_RIGHT;
        col.cx = MulDiv(widths[c], halmora::gdi::ScreenDpi(), 96);
        col.pszText = const_cast<LPSTR>(titles[c]);
        SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    const char* rows[][3] = {{"Lead vocal.wav", "3:41.2", "-0.3 dB"}, {"Guitar DI.wav", "3:38.0", "-6.1 dB"},
                             {"Room mic.wav", "3:45.7", "-12.4 dB"}};
    for (int r = 0; r < 3; ++r)
    {
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = r;
        item.iImage = r;
        item.pszText = const_cast<LPSTR>(rows[r][0]);
        SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
        for (int c = 1; c < 3; ++c)
        {
            LVITEMA sub{};
            sub.iSubItem = c;
            sub.pszText = const_cast<LPSTR>(rows[r][c]);
            SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&sub));
        }
    }
    LVITEMA state{};
    state.stateMask = LVIS_SELECTED | LVIS_STATEIMAGEMASK;
    state.state = LVIS_SELECTED | INDEXTOSTATEIMAGEMASK(2);
    SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));

    HWND tree = Item("IDC_DEMO_TREE");
    auto add = [&](HTREEITEM parent, const char* text) {
        TVINSERTSTRUCTA in{};
        in.hParent = parent;
        in.hInsertAfter = TVI_LAST;
        in.item.mask = TVIF_TEXT;
        in.item.pszText = const_cast<LPSTR>(text);
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&in)));
    };
    HTREEITEM project = add(TVI_ROOT, "Project");
    HTREEITEM audio = add(project, "Audio");
    add(audio, "Lead vocal.wav");
    add(audio, "Guitar DI.wav");
    add(project, "MIDI");
    add(TVI_ROOT, "Effects");
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(project));
    SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(audio));
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(audio));

    HWND tabs = Item("IDC_DEMO_TABS");
    for (const char* s : {"Levels", "Timing", "Output"})
    {
        TCITEMA tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<LPSTR>(s);
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&tab));
    }

    HWND volume = Item("IDC_DEMO_VOLUME");
    SendMessageA(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    SendMessageA(volume, TBM_SETTICFREQ, 10, 0);
    SendMessageA(volume, TBM_SETPOS, TRUE, 70);
    HWND spin = Item("IDC_DEMO_LATENCY_SPIN");
    SendMessageA(spin, UDM_SETRANGE32, 32, 4096);
    SendMessageA(spin, UDM_SETPOS32, 0, 512);
    SendMessageA(Item("IDC_DEMO_PROGRESS"), PBM_SETPOS, 60, 0);

    SYSTEMTIME day{};
    day.wYear = 2024;
    day.wMonth = 5;
    day.wDay = 17;
    SendMessageA(Item("IDC_DEMO_DATE"), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&day));
    SendMessageA(Item("IDC_DEMO_HOTKEY"), HKM_SETHOTKEY, MAKEWORD('R', HOTKEYF_CONTROL | HOTKEYF_SHIFT), 0);

    HWND rich = Item("IDC_DEMO_RICH");
    SendMessageA(rich, EM_AUTOURLDETECT, TRUE, 0);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red192\\green0\\blue0;}\\f0\\fs18 "
                      "\\b Rich text\\b0  with \\i italics\\i0 , \\cf1 colour\\cf0  and a link: www.example.org\\par "
                      "A second paragraph, streamed in.}";
    EDITSTREAM stream{reinterpret_cast<DWORD_PTR>(&rtf), 0, &StreamText};
    SendMessageA(rich, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&stream));

    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 20, 30, 0};
    SetScrollInfo(Item("IDC_DEMO_SCROLL"), SB_CTL, &si, TRUE);

    HWND status = Item("IDC_DEMO_STATUS");
    const int parts[] = {MulDiv(220, halmora::gdi::ScreenDpi(), 96), MulDiv(400, halmora::gdi::ScreenDpi(), 96), -1};
    SendMessageA(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    SendMessageA(status, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>("Ready"));
    SendMessageA(status, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("44.1 kHz / 24 bit"));
    SendMessageA(status, SB_SETTEXTA, 2, reinterpret_cast<LPARAM>("CPU 12 %"));
}

INT_PTR DemoProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM)
{
    switch (msg)
    {
    case WM_INITDIALOG:
        gDialog = dlg;
        Fill();
        SetFocus(GetDlgItem(dlg, Id("IDC_DEMO_NAME")));
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(static_cast<DWORD>(wParam)) == IDOK || LOWORD(static_cast<DWORD>(wParam)) == IDCANCEL ||
            static_cast<int>(LOWORD(static_cast<DWORD>(wParam))) == Id("ID_DEMO_EXIT"))
        {
            DestroyWindow(dlg);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return FALSE;
    }
}

BOOL Filter(MSG* m)
{
    if (gDialog && TranslateAcceleratorA(gDialog, gAccelerators, m))
        return TRUE;
    return gDialog && IsDialogMessageA(gDialog, m);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication app(argc, argv);
    halmora::msg::AttachQtEventLoop();
    InitCommonControls();
    gAccelerators = LoadAcceleratorsA(nullptr, "IDR_CONTROL_DEMO");
    halmora::msg::SetMessageFilter(&Filter);
    HWND dlg = CreateDialogParamA(nullptr, "IDD_CONTROL_DEMO", nullptr, &DemoProc, 0);
    if (!dlg)
    {
        std::fprintf(stderr, "the demo dialog could not be made\n");
        return 1;
    }
    SetWindowPos(dlg, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(dlg, SW_SHOWNORMAL);
    if (argc < 2)
        return app.exec();

    // Let the windows map and paint, then take the picture.
    const QString out = QString::fromLocal8Bit(argv[1]);
    int result = 1;
    QTimer::singleShot(800, [&] {
        QWidget* host = halmora::win::HostWidget(dlg);
        if (host && host->grab().save(out, "PNG"))
            result = 0;
        else
            std::fprintf(stderr, "could not write %s\n", argv[1]);
        DestroyWindow(dlg);
        app.quit();
    });
    app.exec();
    return result;
}
