// The application object: start-up in its two stages (the command line, the platform layer, the
// data model, the settings, the engine's owners, the control library, the main frame and its
// placement, the projects of the command line or left open, the start choice), the recent files
// and exit (settings written, projects closed, the libraries shut down). Idle time and the message
// filter are the class library's: nothing of the program's joins them yet.
// Thread: the user-interface thread.
#pragma once

#include "app/CommandLine.h"
#include "platform/mfc/wnd/AfxWin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halmora::app
{
class CMainFrame;
class SingleInstance;

class CTav4App : public CWinApp
{
public:
    explicit CTav4App(CommandLineInfo info);
    ~CTav4App() override;

    // First stage: arms the second stage on the event loop's first turn (or runs it at once in
    // registration mode). FALSE when the program must end.
    BOOL InitInstance() override;
    // Second stage; FALSE (with the reason on stderr) when start-up failed.
    BOOL InitInstance2(bool registrationMode);
    int ExitInstance() override;

    // Opens a project file (or activates the document already open for it); null when it
    // cannot be opened (the user was told why).
    CDocument* OpenDocumentFile(LPCSTR lpszFileName) override;
    // Shows the start choice (new project, template, help, recording) modally.
    void ShowStartChoice();
    // Whether the second stage has finished.
    bool IsAppStarted() const { return m_started; }
    // The files the command line named (and those a second start handed over) are opened.
    void OpenFiles(const std::vector<std::string>& files);
    // Opens the files a second start handed over and brings the main window forward.
    void TakeHandedOverFiles();
    // Notes the files of the open projects, to be reopened at the next start.
    void RememberOpenProjects();
    // Exit status of the program: 0, or 1 when start-up failed.
    int ExitCode() const { return m_exitCode; }

protected:
    void OnFileOpen();
    void OnOpenRecentFile(UINT nID);
    void OnUpdateRecentFile(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    void ReopenProjectsLeftOpen();
    CommandLineInfo m_info;
    bool m_started = false;
    bool m_guiLibrary = false;
    bool m_programData = false;
    bool m_handedOver = false;
    int m_exitCode = 0;
    std::string m_profilePath;
    std::vector<std::string> m_handedFiles;
    std::unique_ptr<SingleInstance> m_instance;
    CDialog* m_startChoice = nullptr; // while the start choice is up
};

CTav4App* GetTav4App();

// Runs the program with its main window for the parsed command line; the exit status.
int RunMainWindow(const CommandLineInfo& info);
} // namespace halmora::app
