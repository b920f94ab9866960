#include "app/ProjectDocument.h"

#include "arranger/DroppedFiles.h"

#include "app/AppProfile.h"
#include "app/AppResources.h"
#include "app/AutoSave.h"
#include "app/MainFrame.h"

#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/program/CurrentProject.h"
#include "model/store/seams/ProjectioServices.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "playback/EffectChains.h"
#include "projectio/EdlFile.h"
#include "projectio/ProjectFileUtils.h"
#include "projectio/ProjectSave.h"
#include "projectio/WaveExport.h"
#include "projectio/ZezSourceFiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace halmora::app
{
namespace
{
// The templates folder of the program paths.
constexpr unsigned kProgramPathTemplates = 139;

std::string ProjectDocumentText(UINT id, const char* fallback)
{
    const char* text = GetProgramText(id, fallback);
    return text ? text : fallback;
}
} // namespace

IMPLEMENT_DYNCREATE(CProjectDocument, CDocument)

BEGIN_MESSAGE_MAP(CProjectDocument, CDocument)
    ON_COMMAND(ID_FILE_SAVE, &CProjectDocument::OnFileSave)
    ON_COMMAND(ID_FILE_SAVE_AS, &CProjectDocument::OnFileSaveAs)
    ON_COMMAND(ID_FILE_SAVE_COPY, &CProjectDocument::OnFileSaveCopy)
    ON_COMMAND(ID_FILE_SAVE_TEMPLATE, &CProjectDocument::OnFileSaveTemplate)
    ON_COMMAND(ID_FILE_CLOSE, &CProjectDocument::OnFileClose)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE, &CProjectDocument::OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS, &CProjectDocument::OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_COPY, &CProjectDocument::OnUpdateFileSave)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_TEMPLATE, &CProjectDocument::OnUpdateFileSaveTemplate)
    ON_COMMAND(ID_FILE_EXPORT_DUMP, &CProjectDocument::OnExportDump)
    ON_COMMAND_RANGE(ID_FILE_EXPORT_FLOAT16, ID_FILE_EXPORT_FLOAT24, &CProjectDocument::OnExportFloat)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_DUMP, &CProjectDocument::OnUpdateExportDump)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_FLOAT16, &CProjectDocument::OnUpdateExportFloat)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_FLOAT20, &CProjectDocument::OnUpdateExportFloat)
    ON_UPDATE_COMMAND_UI(ID_FILE_EXPORT_FLOAT24, &CProjectDocument::OnUpdateExportFloat)
END_MESSAGE_MAP()

CProjectDocument::CProjectDocument() = default;

CProjectDocument::~CProjectDocument() = default;

std::vector<std::string> CProjectDocument::TrackNames() const
{
    std::vector<std::string> names;
    if (!m_projekt)
        return names;
    for (ListNode* node = GetHead(&m_projekt->pi_Tracks); node; node = GetSucc(node))
    {
        const auto* track = static_cast<const SampleInfo*>(node);
        names.emplace_back(track->si_Name ? track->si_Name : "");
    }
    return names;
}

BOOL CProjectDocument::OnNewDocument()
{
    // A new project comes from the new-project dialog, which is not built yet.
    return FALSE;
}

BOOL CProjectDocument::OnOpenDocument(LPCSTR lpszPathName)
{
    // Every file passes the dropped-file router: a project file opens as itself, an edit list
    // becomes a new project, an audio file a wave project.
    ProjektInfo* projekt = LoadDroppedFile(lpszPathName, 0, 1, nullptr, nullptr, 0);
    if (!projekt)
    {
        char text[MAX_PATH + 128];
        std::snprintf(text, sizeof text,
                      ProjectDocumentText(IDS_APP_OPEN_FAILED, "The project %s could not be opened.").c_str(),
                      lpszPathName);
        MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    m_projekt = projekt;
    m_savedChanges = projekt->pi_Changes;
    // The project file opener has checked the project's records and started the engine for it.
    SetCurrentProject(projekt);
    return TRUE;
}

BOOL CProjectDocument::OnSaveDocument(LPCSTR lpszPathName)
{
    if (!m_projekt)
        return FALSE;
    const std::string path = lpszPathName && *lpszPathName ? lpszPathName : static_cast<LPCSTR>(GetPathName());
    // The project's own file is saved in place; a project never written (also one made from a
    // file of another kind, named after that file) asks for its name; another file is a save
    // under that name. Each puts the file on the recent list.
    char own[MAX_PATH * 2];
    std::snprintf(own, sizeof own, "%s%s", m_projekt->pi_Folder, m_projekt->pi_Name);
    const bool inPlace = path.empty() || !m_projekt->pi_Named || path == own;
    if ((inPlace ? SaveProjektCommand(m_projekt) : SaveProjektUnder(m_projekt, path.c_str(), 1, 0, nullptr)) != 1)
    {
        char text[MAX_PATH + 128];
        std::snprintf(text, sizeof text,
                      ProjectDocumentText(IDS_APP_SAVE_FAILED, "The project %s could not be saved.").c_str(),
                      path.empty() ? m_projekt->pi_Name : path.c_str());
        MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    TakeSavedProject();
    return TRUE;
}

void CProjectDocument::TakeSavedProject()
{
    m_savedChanges = m_projekt->pi_Changes;
    char path[MAX_PATH * 2];
    std::snprintf(path, sizeof path, "%s%s", m_projekt->pi_Folder, m_projekt->pi_Name);
    if (m_projekt->pi_Kind == PI_KIND_ZEZ && m_projekt->pi_Named && GetPathName() != path)
        SetPathName(path, FALSE);
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateMainWindowTitle();
}

void CProjectDocument::OnCloseDocument()
{
    ProjektInfo* projekt = m_projekt;
    m_projekt = nullptr;
    if (projekt)
    {
        ForgetAutoSave(projekt);
        // Asked already (SaveModified): the project goes without further questions.
        if (GetCurrentProject() == projekt)
            SetCurrentProject(nullptr);
        CloseProjekt(projekt, 1);
    }
    CDocument::OnCloseDocument();
    if (CMainFrame* frame = GetMainFrame())
        frame->UpdateMainWindowTitle();
}

BOOL CProjectDocument::IsModified()
{
    return m_projekt && m_projekt->pi_Changes != m_savedChanges;
}

BOOL CProjectDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    char text[MAX_PATH + 128];
    std::snprintf(text, sizeof text, ProjectDocumentText(IDS_APP_SAVE_CHANGES, "Save changes to %s?").c_str(),
                  static_cast<LPCSTR>(GetTitle()));
    const int32_t answer = MessageBoxText(text, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDYES_RESULT)
        return OnSaveDocument(GetPathName());
    // A silent run answers with the state word: nothing is saved and nothing held open.
    return answer != IDCANCEL_RESULT;
}

void CProjectDocument::OnFileSave()
{
    // The save reports its own failures; a cancelled name dialog says nothing.
    if (m_projekt && SaveProjektCommand(m_projekt) == 1)
        TakeSavedProject();
}

void CProjectDocument::OnFileSaveAs()
{
    char written[MAX_PATH] = {};
    if (!m_projekt || SaveProjektAs(m_projekt, 1, nullptr, nullptr, 0, written, nullptr) != 1)
        return;
    // A disk wave project was copied into a new wave project: the window shows the new file
    // from now on, and the old project (whose audio went into the copy) closes unchanged.
    ProjektInfo* copy = m_projekt->pi_Kind == PI_KIND_WAVE ? FindProjektByName(written) : nullptr;
    if (copy && copy != m_projekt)
    {
        ProjektInfo* old = m_projekt;
        m_projekt = copy;
        if (GetCurrentProject() == old)
            SetCurrentProject(copy);
        old->pi_Changes = 0;
        CloseProjekt(old, 1);
        SetPathName(written, FALSE);
    }
    TakeSavedProject();
}

void CProjectDocument::OnFileSaveCopy()
{
    if (m_projekt)
        SaveProjektAs(m_projekt, 1, nullptr, nullptr, SAVEAS_COPY, nullptr, nullptr);
}

void CProjectDocument::OnFileSaveTemplate()
{
    if (!m_projekt || m_projekt->pi_Kind != PI_KIND_ZEZ || (m_projekt->pi_Flags & PI_F_WAVE_VIEW))
        return;
    char folder[MAX_PATH] = {};
    GetProgramPath(kProgramPathTemplates, folder, sizeof folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof text, "Couldn't create necessary directory.\n%s", folder);
        MessageBoxText(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    SaveProjektAsTemplate(m_projekt, folder);
}

void CProjectDocument::OnFileClose()
{
    if (SaveModified())
        OnCloseDocument();
}

void CProjectDocument::OnUpdateFileSave(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_projekt != nullptr);
}

void CProjectDocument::OnUpdateFileSaveTemplate(CCmdUI* pCmdUI)
{
    // Copies and templates are of multitrack projects that do not edit a wave file.
    pCmdUI->Enable(m_projekt && m_projekt->pi_Kind == PI_KIND_ZEZ && !(m_projekt->pi_Flags & PI_F_WAVE_VIEW));
}

namespace
{
bool WaveWithContent(const ProjektInfo* projekt)
{
    return projekt && projekt->pi_Kind == PI_KIND_WAVE && projekt->pi_Length > 0;
}

bool FloatWave(const ProjektInfo* projekt)
{
    const auto* first = projekt ? static_cast<const SampleInfo*>(GetHead(&projekt->pi_Tracks)) : nullptr;
    return WaveWithContent(projekt) && first && first->si_ValueSize == 4;
}
} // namespace

void CProjectDocument::OnExportDump()
{
    // The export reports its own refusals.
    if (WaveWithContent(m_projekt))
        ExportWaveProjektAsDump(m_projekt, nullptr);
}

void CProjectDocument::OnExportFloat(UINT id)
{
    const int32_t bits = id == ID_FILE_EXPORT_FLOAT16 ? 16 : id == ID_FILE_EXPORT_FLOAT20 ? 20 : 24;
    // A multitrack project is mixed down first, which the mixdown code will do once it is built.
    if (WaveWithContent(m_projekt))
        ExportFloatProjektAsInteger(m_projekt, bits, nullptr);
}

void CProjectDocument::OnUpdateExportDump(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(WaveWithContent(m_projekt));
}

void CProjectDocument::OnUpdateExportFloat(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FloatWave(m_projekt));
}

IMPLEMENT_DYNCREATE(CProjectView, CView)

void CProjectView::OnDraw(CDC* pDC)
{
    CRect area;
    GetClientRect(&area);
    pDC->FillSolidRect(&area, RGB(246, 246, 242));
    auto* doc = dynamic_cast<CProjectDocument*>(GetDocument());
    if (!doc)
        return;
    pDC->SetBkMode(TRANSPARENT);
    const std::vector<std::string> tracks = doc->TrackNames();
    char heading[MAX_PATH + 64];
    std::snprintf(heading, sizeof heading, "%s: %d track(s)", static_cast<LPCSTR>(doc->GetTitle()),
                  static_cast<int>(tracks.size()));
    pDC->TextOut(10, 6, heading);
    int y = 28;
    constexpr int kRow = 20;
    for (size_t i = 0; i < tracks.size(); ++i, y += kRow)
    {
        pDC->FillSolidRect(4, y, area.Width() - 8, kRow - 2, i % 2 ? RGB(228, 232, 238) : RGB(236, 240, 246));
        char line[300];
        std::snprintf(line, sizeof line, "%2d  %s", static_cast<int>(i + 1), tracks[i].c_str());
        pDC->TextOut(10, y + 2, line);
    }
}

// ---- documents of projects ---------------------------------------------------------------------------
CProjectDocument* FindProjectDocument(const ProjektInfo* projekt)
{
    CWinApp* app = AfxGetApp();
    if (!app || !projekt)
        return nullptr;
    for (POSITION t = app->GetFirstDocTemplatePosition(); t;)
    {
        CDocTemplate* tpl = app->GetNextDocTemplate(t);
        for (POSITION d = tpl->GetFirstDocPosition(); d;)
            if (auto* doc = dynamic_cast<CProjectDocument*>(tpl->GetNextDoc(d)); doc && doc->Projekt() == projekt)
                return doc;
    }
    return nullptr;
}

bool HasDocView(const ProjektInfo* projekt)
{
    CProjectDocument* doc = FindProjectDocument(projekt);
    return doc && doc->GetFirstViewPosition() != nullptr;
}

HWND GetDocViewWindow(const ProjektInfo* projekt)
{
    CProjectDocument* doc = FindProjectDocument(projekt);
    if (!doc)
        return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    CView* view = pos ? doc->GetNextView(pos) : nullptr;
    return view ? view->GetSafeHwnd() : nullptr;
}

bool IsPlaybackActiveForDoc(const ProjektInfo* projekt)
{
    return projekt && EngineRuns();
}
} // namespace halmora::app
