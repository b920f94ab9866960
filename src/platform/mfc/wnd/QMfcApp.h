// The Qt application of a class-library program: Qt owns the message loop and the
// application object's messages and idle work run inside it (CWinThread::Run). A program
// that makes its Qt application itself uses a QMfcApp bound to its CWinApp, and runs the loop
// with QMfcApp::run. Thread: the user-interface thread.
#pragma once

#include <QApplication>

class CWinApp;

class QMfcApp : public QApplication
{
public:
    // argc and argv must outlive the object, as QApplication's.
    QMfcApp(CWinApp* mfcApp, int& argc, char** argv);
    ~QMfcApp() override;
    CWinApp* mfcApp() const { return mfcApp_; }

    // The Qt application: the one that exists, else a new QMfcApp bound to mfcApp (with the
    // program's name as its only argument), kept until the program ends.
    static QApplication* instance(CWinApp* mfcApp);
    // Qt's loop for the application (its messages pass PreTranslateMessage, its idle work
    // runs whenever the loop waits), then ExitInstance: the loop's result, or ExitInstance's
    // when the loop gave 0. Calls the base loop, not a Run the program overrides.
    static int run(CWinApp* mfcApp);

private:
    CWinApp* mfcApp_;
};
