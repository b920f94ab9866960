// The common dialogs over Qt's dialogs, answered by the testing scripts: a file dialog with a
// template (its object bound to the template, its notifications, a refused name, a folder
// typed into the name field), the questions about existing and missing files, several
// names, a choice too long for the caller's buffer; the colour, font and folder dialogs.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/res/ResourceScript.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/ModalScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace halmora::testing;

namespace
{
int ResId(const char* name)
{
    return static_cast<int>(halmora::res::ResourceIdByName(name).value_or(0));
}

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

std::string Text(HWND hwnd)
{
    char text[512] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// An extended open dialog: a recent-folder combo and a check box that gives a result flag.
class CExtraFileDialog : public CFileDialog
{
public:
    CExtraFileDialog(LPCSTR filter, LPCSTR folder)
        : CFileDialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_ENABLESIZING, filter)
    {
        m_ofn.Flags |= OFN_ENABLETEMPLATE;
        m_ofn.lpTemplateName = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(ResId("IDD_MFC_FILE_EXTRA")));
        m_ofn.lpstrInitialDir = folder;
        m_ofn.nFilterIndex = 1;
        m_ofn.lpstrTitle = "Load Buffer Setup";
    }

    std::vector<std::string> folders;
    int typeListWidthOnSize = 0; // what the child saw of the type list when it was resized
    int refuseFirst = 1;
    int asked = 0;
    bool dump = false;
    bool initialised = false;

protected:
    BOOL OnInitDialog() override
    {
        initialised = GetParent() != nullptr && GetDlgItem(ResId("IDC_MFC_FILE_RECENT")) != nullptr;
        static_cast<CComboBox*>(GetDlgItem(ResId("IDC_MFC_FILE_RECENT")))->AddString("<Last Folder>");
        SetControlText(IDOK, "&Export");
        return CFileDialog::OnInitDialog();
    }
    void OnFolderChange() override { folders.push_back(std::string(GetFolderPath())); }
    BOOL OnFileNameOK() override
    {
        ++asked;
        dump = IsDlgButtonChecked(ResId("IDC_MFC_FILE_DUMP")) != 0;
        return refuseFirst-- > 0; // the first time the name is refused: the dialog stays
    }
    void OnSize(UINT, int, int)
    {
        CRect r;
        if (CWnd* list = GetParent()->GetDlgItem(cmb1))
        {
            list->GetWindowRect(&r);
            typeListWidthOnSize = r.Width();
        }
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CExtraFileDialog, CFileDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

class CommonDialogs : public GuiTest
{
protected:
    QTemporaryDir dir;
    std::string Path(const char* name) const { return QDir(dir.path()).filePath(name).toStdString(); }
};

TEST_F(CommonDialogs, AFileDialogWithATemplateBindsItsObjectAndLetsItRefuseAName)
{
    Touch(QString::fromStdString(Path("a.bfs")));
    const std::string folder = dir.path().toStdString();
    CExtraFileDialog dlg("Buffer Setup files (*.bfs)|*.bfs;|All Files (*.*)|*.*||", folder.c_str());
    std::string okText, typeListWidth, childParent;
    int widthBefore = 0, widthAfter = 0;
    ModalScript script;
    script
        .FileDialog("a.bfs",
                    [&](HWND frame) {
                        okText = Text(GetDlgItem(frame, IDOK));
                        RECT r{};
                        GetWindowRect(GetDlgItem(frame, cmb1), &r);
                        typeListWidth = r.right - r.left > 20 ? "wide" : "narrow";
                        HWND child = FileDialogChild(frame);
                        childParent = GetParent(child) == frame ? "frame" : "other";
                        CheckDlgButton(child, ResId("IDC_MFC_FILE_DUMP"), BST_CHECKED);
                        // A wider frame: the child's WM_SIZE sees the type list's new width.
                        widthBefore = r.right - r.left;
                        RECT f{};
                        GetWindowRect(frame, &f);
                        SetWindowPos(frame, nullptr, 0, 0, f.right - f.left + 100, f.bottom - f.top, SWP_NOMOVE | SWP_NOZORDER);
                        GetWindowRect(GetDlgItem(frame, cmb1), &r);
                        widthAfter = r.right - r.left;
                    })
        .FileDialog("a.bfs");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(dlg.initialised);
    EXPECT_EQ(okText, "&Export");
    EXPECT_EQ(typeListWidth, "wide");
    EXPECT_EQ(childParent, "frame");
    EXPECT_EQ(widthAfter, widthBefore + 100);
    EXPECT_EQ(dlg.typeListWidthOnSize, widthAfter);
    EXPECT_EQ(dlg.asked, 2);
    EXPECT_TRUE(dlg.dump);
    EXPECT_EQ(std::string(dlg.GetPathName()), Path("a.bfs"));
    EXPECT_STREQ(dlg.GetFileName(), "a.bfs");
    EXPECT_STREQ(dlg.GetFileExt(), "bfs");
    EXPECT_STREQ(dlg.GetFileTitle(), "a");
    EXPECT_EQ(std::string(dlg.GetFolderPath()), folder);
    EXPECT_EQ(dlg.m_ofn.nFilterIndex, 1u);
    ASSERT_FALSE(dlg.folders.empty());
    EXPECT_EQ(dlg.folders.front(), folder) << "the first folder is told at the start";
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"file dialog Load Buffer Setup"}));
}

TEST_F(CommonDialogs, AFolderTypedIntoTheNameFieldIsOpenedAndTheNameComesBack)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Takes"));
    const std::string folder = dir.path().toStdString();
    const std::string takes = Path("Takes");
    CExtraFileDialog dlg("Waves|*.wav||", folder.c_str());
    dlg.refuseFirst = 0;
    std::string nameAfterJump;
    ModalScript script;
    script.FileDialog("take.wav", [&](HWND frame) {
        // What the recent-folder combo does: the folder into the name field, OK, the old name back.
        HWND name = GetDlgItem(frame, cmb13);
        const std::string before = "draft.wav";
        SetWindowTextA(name, takes.c_str());
        SendMessageA(frame, WM_COMMAND, IDOK, 0);
        nameAfterJump = Text(name);
        SetWindowTextA(name, before.c_str());
    });
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(nameAfterJump, "");
    EXPECT_EQ(std::string(dlg.GetPathName()), takes + "/take.wav");
    EXPECT_NE(std::find(dlg.folders.begin(), dlg.folders.end(), takes), dlg.folders.end());
}

TEST_F(CommonDialogs, SavingAsksBeforeReplacingAndAddsTheDefaultExtension)
{
    Touch(QString::fromStdString(Path("mix.txt")));
    CFileDialog dlg(FALSE, "txt", "mix.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Texts (*.txt)|*.txt||");
    const std::string folder = dir.path().toStdString();
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    ModalScript script;
    script.FileDialog("mix.txt").MessageBox("already exists", IDNO).FileDialog("mix2");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(std::string(dlg.GetPathName()), Path("mix2.txt"));

    // The flat form, cancelled after a missing file was refused.
    char buffer[MAX_PATH] = {};
    OPENFILENAMEA ofn;
    ofn.lpstrFilter = "All\0*.*\0";
    ofn.lpstrFile = buffer;
    ofn.nMaxFile = sizeof buffer;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_EXPLORER;
    ModalScript open;
    open.FileDialog("nothing.wav").MessageBox("File not found", IDOK).FileDialog("");
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(buffer, "");
}

TEST_F(CommonDialogs, SeveralNamesComeAsFolderAndNamesAndAShortBufferFails)
{
    Touch(QString::fromStdString(Path("one.wav")));
    Touch(QString::fromStdString(Path("two.wav")));
    const std::string folder = dir.path().toStdString();
    char buffer[1024] = {};
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, "Waves (*.wav)|*.wav||");
    dlg.m_ofn.lpstrFile = buffer;
    dlg.m_ofn.nMaxFile = sizeof buffer;
    dlg.m_ofn.lpstrInitialDir = folder.c_str();
    ModalScript script;
    script.FileDialog("\"one.wav\" \"two.wav\"");
    ASSERT_EQ(dlg.DoModal(), IDOK);
    std::vector<std::string> paths;
    for (POSITION pos = dlg.GetStartPosition(); pos != nullptr;)
        paths.push_back(std::string(dlg.GetNextPathName(pos)));
    EXPECT_EQ(paths, (std::vector<std::string>{Path("one.wav"), Path("two.wav")}));
    EXPECT_EQ(std::string(buffer), folder);
    EXPECT_EQ(dlg.m_ofn.nFileOffset, folder.size() + 1);

    char tiny[8] = {};
    OPENFILENAMEA ofn;
    ofn.lpstrFile = tiny;
    ofn.nMaxFile = sizeof tiny;
    ofn.lpstrInitialDir = folder.c_str();
    ModalScript again;
    again.FileDialog("one.wav");
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

// A colour dialog whose OK handler runs before the common handling, as the program's own does.
class CCountingColorDialog : public CColorDialog
{
public:
    using CColorDialog::CColorDialog;
    int oks = 0;

protected:
    void OnOK() override
    {
        ++oks;
        CColorDialog::OnOK();
    }
};

TEST_F(CommonDialogs, TheColourDialogGivesTheColourAndKeepsTheCustomColours)
{
    COLORREF custom[16] = {};
    custom[3] = RGB(1, 2, 3);
    CCountingColorDialog dlg(RGB(200, 100, 50), CC_FULLOPEN | CC_ANYCOLOR);
    dlg.m_cc.lpCustColors = custom;
    ModalScript script;
    script.ColorDialog(RGB(10, 20, 30));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(10, 20, 30));
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_EQ(custom[3], RGB(1, 2, 3));
    EXPECT_EQ(script.Seen(), (std::vector<std::string>{"colour dialog"}));

    CHOOSECOLORA cc;
    cc.rgbResult = RGB(7, 7, 7);
    cc.Flags = CC_RGBINIT;
    cc.lpCustColors = custom;
    ModalScript cancel;
    cancel.ColorDialog(CLR_INVALID);
    EXPECT_FALSE(ChooseColorA(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(7, 7, 7)) << "a cancel leaves the colour";
}

TEST_F(CommonDialogs, TheFontDialogStartsFromTheLogFontAndWritesTheChoiceBack)
{
    LOGFONTA start{};
    std::strcpy(start.lfFaceName, "DejaVu Sans");
    start.lfHeight = -16;
    start.lfWeight = FW_NORMAL;
    CFontDialog dlg(&start);
    ModalScript script;
    script.FontDialog("DejaVu Serif", 12, true, true);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_STREQ(dlg.GetFaceName(), "DejaVu Serif");
    EXPECT_EQ(dlg.GetSize(), 120);
    EXPECT_TRUE(dlg.IsBold());
    EXPECT_TRUE(dlg.IsItalic());
    LOGFONTA chosen{};
    dlg.GetCurrentFont(&chosen);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(chosen.lfHeight, -(12 * dpi + 36) / 72);

    ModalScript cancel;
    cancel.FontDialog("", 0);
    CFontDialog again(&start);
    EXPECT_EQ(again.DoModal(), IDCANCEL);
    EXPECT_STREQ(again.GetFaceName(), "DejaVu Sans");
}

// Dialogs that end themselves with EndDialog, as the program's colour dialog does after
// loading a palette.
constexpr UINT kEndItself = 4242;

class CSelfEndingColorDialog : public CColorDialog
{
public:
    using CColorDialog::CColorDialog;

protected:
    BOOL OnInitDialog() override
    {
        PostMessage(WM_COMMAND, kEndItself);
        return CColorDialog::OnInitDialog();
    }
    void OnEndItself() { EndDialog(IDOK); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfEndingColorDialog, CColorDialog)
    ON_COMMAND(kEndItself, &CSelfEndingColorDialog::OnEndItself)
END_MESSAGE_MAP()

class CSelfEndingFileDialog : public CFileDialog
{
public:
    CSelfEndingFileDialog() : CFileDialog(TRUE) {}

protected:
    void OnInitDone() override { PostMessage(WM_COMMAND, kEndItself); }
    void OnEndItself() { EndDialog(IDOK); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CSelfEndingFileDialog, CFileDialog)
    ON_COMMAND(kEndItself, &CSelfEndingFileDialog::OnEndItself)
END_MESSAGE_MAP()

TEST_F(CommonDialogs, EndDialogOnTheObjectEndsTheDialogWithItsResult)
{
    ModalScript script; // nothing is expected to come up for a turn of its own
    CSelfEndingColorDialog colour(RGB(1, 2, 3));
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(1, 2, 3)) << "the dialog's colour is taken over";
    CSelfEndingFileDialog file;
    EXPECT_EQ(file.DoModal(), IDOK);
    EXPECT_TRUE(script.Seen().empty());
}

struct BrowseLog
{
    std::vector<UINT> messages;
    std::string selectOnStart;
};

int BrowseCallback(HWND hwnd, UINT msg, LPARAM, LPARAM data)
{
    auto* log = reinterpret_cast<BrowseLog*>(data);
    log->messages.push_back(msg);
    if (msg == BFFM_INITIALIZED)
    {
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(log->selectOnStart.c_str()));
        SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>("Free: 100 MB"));
    }
    return 0;
}

TEST_F(CommonDialogs, TheFolderBrowserTellsItsCallbackAndGivesTheChosenFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("Projects/Live"));
    BrowseLog log;
    log.selectOnStart = Path("Projects");
    char display[MAX_PATH] = {};
    BROWSEINFOA bi;
    bi.lpszTitle = "Folder for the recordings";
    bi.ulFlags = BIF_STATUSTEXT | BIF_RETURNONLYFSDIRS;
    bi.lpfn = &BrowseCallback;
    bi.lParam = reinterpret_cast<LPARAM>(&log);
    bi.pszDisplayName = display;
    ModalScript script;
    script.FileDialog(Path("Projects/Live"));
    LPITEMIDLIST item = SHBrowseForFolderA(&bi);
    ASSERT_NE(item, nullptr);
    char path[MAX_PATH] = {};
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    EXPECT_EQ(std::string(path), Path("Projects/Live"));
    EXPECT_STREQ(display, "Live");
    ILFree(item);
    ASSERT_FALSE(log.messages.empty());
    EXPECT_EQ(log.messages.front(), BFFM_INITIALIZED);
    EXPECT_NE(std::find(log.messages.begin(), log.messages.end(), BFFM_SELCHANGED), log.messages.end());

    ModalScript cancel;
    cancel.FileDialog("");
    EXPECT_EQ(SHBrowseForFolderA(&bi), nullptr);
}
} // namespace
