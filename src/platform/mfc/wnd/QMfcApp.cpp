#include "platform/mfc/wnd/QMfcApp.h"

#include "platform/mfc/wnd/WinApp.h"

QMfcApp::QMfcApp(CWinApp* mfcApp, int& argc, char** argv) : QApplication(argc, argv), mfcApp_(mfcApp) {}

QMfcApp::~QMfcApp() = default;

QApplication* QMfcApp::instance(CWinApp* mfcApp)
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    static int argc = 1;
    static char name[] = "halmora";
    static char* argv[] = {name, nullptr};
    return new QMfcApp(mfcApp, argc, argv);
}

int QMfcApp::run(CWinApp* mfcApp)
{
    if (mfcApp == nullptr || QCoreApplication::instance() == nullptr)
        return -1;
    return mfcApp->CWinThread::Run();
}
