#include "app/Tav4App.h"
#include "app/Splash.h"
#include "model/program/TempFiles.h"

#include "app/AppPrompts.h"
#include "app/AppProfile.h"
#include "app/AppResources.h"
#include "app/AppServicesInstall.h"
#include "app/EngineWiring.h"
#include "app/MainFrame.h"
#include "app/ProjectDocument.h"
#include "app/SingleInstance.h"

#include "devices/DiskCache.h"
#include "gui/core/GuiUtils.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/program/ProgramStart.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/PagedMemory.h"
#include "osal/LogWriter.h"
#include "platform/res/ResourceDir.h"
#include "projectio/ProjectSave.h"
#include "projectio/ZezDocument.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halmora::app
{
namespace
{
CTav4App* g_tav4App = nullptr;
constexpr UINT kRecentFiles = 4;
constexpr int32_t kLastSessionMax = 16;
constexpr const char* kLastSessionSection = "LastSession";

bool Tav4AppIsFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The projects the last session left open, in their order ("Project1".. up to the first gap).
std::vector<std::string> Tav4AppLastSession()
{
    std::vector<std::string> paths;
    for (int32_t n = 1; n <= kLastSessionMax; ++n)
    {
        char key[32];
        std::snprintf(key, sizeof key, "Project%d", static_cast<int>(n));
        std::string path = GetIniString(kLastSessionSection, key, "");
        if (path.empty())
            break;
        paths.push_back(std::move(path));
    }
    return paths;
}

// The start choice: new project, template, help, recording (and opening a project). The
// new-project dialog, the templates and the recording set-up are not built yet: their buttons
// are greyed.
class CStartChoiceDialog : public CDialog
{
public:
    CStartChoiceDialog() : CDialog(IDD_APP_START, GetMainFrame()) {}

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CenterWindow();
        for (UINT id : {IDC_START_NEW, IDC_START_TEMPLATE, IDC_START_RECORDING})
            if (CWnd* button = GetDlgItem(static_cast<int>(id)))
                button->EnableWindow(FALSE);
        if (CWnd* open = GetDlgItem(IDC_START_OPEN))
        {
            GotoDlgCtrl(open);
            return FALSE; // the focus is set
        }
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
        {
            switch (LOWORD(wParam))
            {
            case IDC_START_OPEN: EndDialog(IDC_START_OPEN); return TRUE;
            case IDC_START_HELP: EndDialog(IDC_START_HELP); return TRUE;
            default: break;
            }
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};
} // namespace

BEGIN_MESSAGE_MAP(CTav4App, CWinApp)
    ON_COMMAND(ID_FILE_OPEN, &CTav4App::OnFileOpen)
    ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CTav4App::OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE4, &CTav4App::OnUpdateRecentFile)
END_MESSAGE_MAP()

CTav4App::CTav4App(CommandLineInfo info) : CWinApp("Halmora"), m_info(std::move(info))
{
    g_tav4App = this;
}

CTav4App::~CTav4App()
{
    if (g_tav4App == this)
        g_tav4App = nullptr;
}

CTav4App* GetTav4App()
{
    return g_tav4App;
}

BOOL CTav4App::InitInstance()
{
    model::SetPromptMainThread();
    model::SetInteractivePromptBackend(&AppInteractivePrompts());
    if (!m_info.language.empty())
        ::setenv("YQ_LANGUAGE", m_info.language.c_str(), 1);
    // The owners that exist join the engine's seams before any project exists.
    InstallEngineServices();
    InitCommonControls();
    // The second stage runs on the event loop's first turn.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] {
        if (!InitInstance2(false))
        {
            if (m_exitCode == 0 && !m_handedOver)
                m_exitCode = 1;
            QCoreApplication::exit(m_exitCode);
        }
    });
    return TRUE;
}

BOOL CTav4App::InitInstance2(bool)
{
    // The single-instance block: files go to the instance already running unless /L asks for
    // a window of this start's own.
    const std::string instanceKey = ProgramProfilePath();
    if (!m_info.noLogonCheck && !m_info.files.empty() && SingleInstance::HandOver(instanceKey, m_info.files))
    {
        std::fprintf(stdout, "Halmora: handed %zu file(s) to the running instance.\n", m_info.files.size());
        m_handedOver = true;
        return FALSE;
    }
    m_instance = std::make_unique<SingleInstance>(instanceKey, [this](std::vector<std::string> files) {
        m_handedFiles.insert(m_handedFiles.end(), files.begin(), files.end());
        PostToMainFrame(WM_MAINFRAME_HAND_OVER, 0, 0);
    });
    m_instance->Listen();

    ShowSplash();
    ShowSplashText("Starting the engine...");
    if (InitProgramData() == 0)
    {
        CloseQtSplash();
        std::fprintf(stderr, "Halmora: App initialisation error.\n");
        return FALSE;
    }
    m_programData = true;
    LoadProgramSettings();
    std::setlocale(LC_NUMERIC, "C");

    // The control library and its skin.
    ShowSplashText("Loading the skin...");
    const std::string skin = halmora::res::ResourceDir() + "/skins/default/";
    m_guiLibrary = InitGUILibrary(skin.c_str(), "library.ini", 0, 1);
    if (!m_guiLibrary)
        std::fprintf(stderr, "Halmora: the skin in %s could not be read.\n", skin.c_str());

    m_profilePath = ProgramProfilePath();
    m_pszProfileName = m_profilePath.c_str();
    LoadStdProfileSettings(kRecentFiles);
    // A save killed before its rename leaves the project's "~" file beside it: those of the
    // projects this program knows go before any of them is opened again.
    for (int i = 0; i < GetRecentFileCount(); ++i)
        RemoveProjectSaveLeftover(GetRecentFile(i));
    for (const std::string& path : Tav4AppLastSession())
        RemoveProjectSaveLeftover(path.c_str());
    AddDocTemplate(new CMultiDocTemplate(IDR_PROJECTTYPE, RUNTIME_CLASS(CProjectDocument), RUNTIME_CLASS(CMDIChildWnd),
                                         RUNTIME_CLASS(CProjectView)));

    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME))
    {
        delete frame;
        CloseQtSplash();
        std::fprintf(stderr, "Halmora: the main window could not be made.\n");
        return FALSE;
    }
    m_pMainWnd = frame;
    frame->MoveWindow(40, 40, 1024, 700);
    const int32_t show = RestoreWindowPlacement(frame->m_hWnd, "Main", 1 | 8);
    frame->ShowWindow(show < 0 ? SW_SHOWNORMAL : show);
    frame->UpdateMainWindowTitle();
    CloseQtSplash();

    ReopenProjectsLeftOpen();
    OpenFiles(m_info.files);
    m_started = true;
    if (m_info.files.empty() && !frame->GetActiveDocument())
        QTimer::singleShot(0, QCoreApplication::instance(), [this] { ShowStartChoice(); });
    return TRUE;
}

int CTav4App::ExitInstance()
{
    m_instance.reset();
    CloseEngineWaitWindows();
    if (m_programData)
    {
        SaveProgramSettings();
        CloseAllDocuments(TRUE);
        StopCacheThread();
        if (g_ProjectStore)
        {
            CloseAllProjekte(0, nullptr);
            FreeProjectStore();
        }
        model::SetStorePools(nullptr);
        // The undo and clip files of this run go with it.
        halmora::model::DeleteTempFolderFiles();
        m_programData = false;
    }
    if (m_guiLibrary)
    {
        ShutdownGUILibrary();
        m_guiLibrary = false;
    }
    FlushTraceToFile();
    model::SetInteractivePromptBackend(nullptr);
    CWinApp::ExitInstance();
    return m_exitCode;
}

CDocument* CTav4App::OpenDocumentFile(LPCSTR lpszFileName)
{
    if (!lpszFileName || !*lpszFileName)
        return nullptr;
    CDocument* doc = CWinApp::OpenDocumentFile(lpszFileName);
    if (doc)
        AddToRecentFileList(lpszFileName);
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateMainWindowTitle();
    return doc;
}

void CTav4App::OpenFiles(const std::vector<std::string>& files)
{
    // Relative names are the caller's: recent files and the next start need the whole path.
    char cwd[MAX_PATH] = {};
    const bool haveCwd = ::getcwd(cwd, sizeof cwd) != nullptr;
    for (const std::string& file : files)
    {
        const std::string path = file.empty() || file[0] == '/' || !haveCwd ? file : std::string(cwd) + "/" + file;
        OpenDocumentFile(path.c_str());
    }
}

void CTav4App::TakeHandedOverFiles()
{
    // Files handed over answer the start choice.
    if (m_startChoice && m_startChoice->GetSafeHwnd())
        m_startChoice->EndDialog(IDCANCEL);
    std::vector<std::string> files;
    files.swap(m_handedFiles);
    OpenFiles(files);
    if (CMainFrame* frame = GetMainFrame())
    {
        frame->ActivateFrame(-1);
        frame->SetForegroundWindow();
    }
}

void CTav4App::RememberOpenProjects()
{
    const std::string profile = ProgramProfilePath();
    WritePrivateProfileStringA(kLastSessionSection, nullptr, nullptr, profile.c_str());
    int32_t n = 0;
    for (POSITION t = GetFirstDocTemplatePosition(); t;)
    {
        CDocTemplate* tpl = GetNextDocTemplate(t);
        for (POSITION d = tpl->GetFirstDocPosition(); d && n < kLastSessionMax;)
        {
            CDocument* doc = tpl->GetNextDoc(d);
            if (doc->GetPathName().IsEmpty())
                continue;
            char key[32];
            std::snprintf(key, sizeof key, "Project%d", static_cast<int>(++n));
            WriteIniString(kLastSessionSection, key, doc->GetPathName());
        }
    }
}

void CTav4App::ReopenProjectsLeftOpen()
{
    std::vector<std::string> files;
    for (const std::string& path : Tav4AppLastSession())
    {
        // A project the command line opens anyway is not opened twice; a file that went is skipped.
        bool named = false;
        for (const std::string& f : m_info.files)
            named = named || f == path;
        if (!named && Tav4AppIsFile(path))
            files.push_back(path);
    }
    OpenFiles(files);
}

void CTav4App::ShowStartChoice()
{
    CZoneOfModalDialog zone;
    CStartChoiceDialog dialog;
    m_startChoice = &dialog;
    const INT_PTR choice = dialog.DoModal();
    m_startChoice = nullptr;
    switch (choice)
    {
    case IDC_START_OPEN: OnFileOpen(); break;
    case IDC_START_HELP:
        if (CMainFrame* frame = GetMainFrame())
            frame->SendMessage(WM_COMMAND, ID_HELP_INDEX, 0);
        break;
    default: break;
    }
}

void CTav4App::OnFileOpen()
{
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    char chosen[MAX_PATH] = {};
    std::snprintf(folder, sizeof folder, "%s", FolderSetting("ZezDirectory").c_str());
    if (FileRequester(0, folder, name, "Projects (*.zez)|*.zez;*.ZEZ|All files|*||", 0, nullptr, chosen,
                      "Open Project", nullptr) == 1 && chosen[0])
        OpenDocumentFile(chosen);
}

void CTav4App::OnOpenRecentFile(UINT nID)
{
    const int index = static_cast<int>(nID - ID_FILE_MRU_FILE1);
    const CString path = GetRecentFile(index);
    if (path.IsEmpty())
        return;
    if (OpenDocumentFile(path))
        return;
    // An entry that no longer opens goes from the list, unless the user stopped the load or the
    // file is of a kind whose reader may simply be missing here.
    const std::string name = path.GetString();
    const size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    bool keep = WasLoadAbortedByUser();
    for (const char* kept : {".TAVX", ".TAV", ".aaf", ".omf"})
        keep = keep || strcasecmp(extension.c_str(), kept) == 0;
    if (!keep)
    {
        for (int i = 0; i < GetRecentFileCount(); ++i)
            if (GetRecentFile(i).CompareNoCase(path) == 0)
            {
                RemoveFromRecentFileList(i);
                break;
            }
    }
}

void CTav4App::OnUpdateRecentFile(CCmdUI* pCmdUI)
{
    const int index = static_cast<int>(pCmdUI->m_nID - ID_FILE_MRU_FILE1);
    const CString path = GetRecentFile(index);
    if (path.IsEmpty())
    {
        pCmdUI->SetText(index == 0 ? "Recent File" : "");
        pCmdUI->Enable(FALSE);
        return;
    }
    char text[MAX_PATH + 8];
    std::snprintf(text, sizeof text, "&%d %s", index + 1, static_cast<LPCSTR>(path));
    pCmdUI->SetText(text);
    pCmdUI->Enable(TRUE);
}

int RunMainWindow(const CommandLineInfo& info)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    {
        std::fprintf(stderr, "Halmora: no display to show the main window on (DISPLAY is not set).\n");
        return 1;
    }
    static char programName[] = "Halmora_x64";
    static char* argv[] = {programName, nullptr};
    static int argc = 1;
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication qt(argc, argv);
    CTav4App app(info);
    if (!app.InitInstance())
        return 1;
    return app.Run();
}
} // namespace halmora::app
