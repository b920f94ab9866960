// The documents of the main frame: one per open project file, shown in a child frame whose view
// lists the project's tracks. Opening goes through the project file services (the loader of the
// project file code); saving writes the project to its file; closing a changed project asks
// whether to save it through the model's prompts. The arranger's own view replaces the list
// when it exists.
// Thread: the user-interface thread.
#pragma once

#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <string>
#include <vector>

struct ProjektInfo;

namespace halmora::app
{
class CProjectDocument : public CDocument
{
    DECLARE_DYNCREATE(CProjectDocument)
public:
    CProjectDocument();
    ~CProjectDocument() override;

    ProjektInfo* Projekt() const { return m_projekt; }
    // The names of the project's tracks, the master track included, in order.
    std::vector<std::string> TrackNames() const;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCSTR lpszPathName) override;
    void OnCloseDocument() override;
    BOOL IsModified() override;
    // Asks "Save changes to ...?" (yes, no, cancel) through the model's prompts for a changed project.
    BOOL SaveModified() override;

protected:
    // "&Save Project": in place, or under a new name for a project never written.
    void OnFileSave();
    // "Save Project &as...", "Save Project Copy..." (time-stamped; the project keeps its own
    // file) and "Save Project as Template.." (into the templates folder; same).
    void OnFileSaveAs();
    void OnFileSaveCopy();
    void OnFileSaveTemplate();
    void OnFileClose();
    void OnUpdateFileSave(CCmdUI* pCmdUI);
    void OnUpdateFileSaveTemplate(CCmdUI* pCmdUI);
    // The exports of a wave project: headerless dump, float as 16, 20 or 24 bits.
    void OnExportDump();
    void OnExportFloat(UINT id);
    void OnUpdateExportDump(CCmdUI* pCmdUI);
    void OnUpdateExportFloat(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    // After the project was written under its own or a new name: the document follows it.
    void TakeSavedProject();

    ProjektInfo* m_projekt = nullptr;
    int32_t m_savedChanges = 0;
};

// Lists the tracks of its document's project.
class CProjectView : public CView
{
    DECLARE_DYNCREATE(CProjectView)
protected:
    void OnDraw(CDC* pDC) override;
};

// ---- documents and views of projects --------------------------------------------------------------
// The document that shows a project, or null.
CProjectDocument* FindProjectDocument(const ProjektInfo* projekt);
// Whether a document shows the project in a view.
bool HasDocView(const ProjektInfo* projekt);
// The drawing window of the project's view, or null.
HWND GetDocViewWindow(const ProjektInfo* projekt);
// Whether playback runs for the project's document (the engine plays one project at a time).
bool IsPlaybackActiveForDoc(const ProjektInfo* projekt);
} // namespace halmora::app
