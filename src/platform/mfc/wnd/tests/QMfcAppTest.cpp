// The Qt loop of a class-library application: messages and idle work run in it, ExitInstance
// follows, and its result stands in for a loop that ended with 0.
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/mfc/wnd/QMfcApp.h"
#include "platform/testing/GuiHarness.h"

#include <QTimer>

using namespace halmora::testing;

namespace
{
class CLoopApp : public CWinApp
{
public:
    CLoopApp() : CWinApp("HalmoraQtLoopTest") {}
    int idleTurns = 0;
    int exitCode = 7;
    int runs = 0;
    int Run() override
    {
        ++runs; // a program's own Run calls the loop through QMfcApp::run
        return QMfcApp::run(this);
    }
    BOOL OnIdle(LONG count) override
    {
        ++idleTurns;
        return CWinApp::OnIdle(count);
    }
    int ExitInstance() override { return exitCode; }
};

class QtLoop : public GuiTest
{
};

TEST_F(QtLoop, RunsTheLoopWithIdleTimeThenExitInstance)
{
    CLoopApp app;
    ASSERT_EQ(QMfcApp::instance(&app), qApp) << "the Qt application that exists serves";
    QTimer::singleShot(0, qApp, [] { QTimer::singleShot(20, qApp, &QCoreApplication::quit); });
    EXPECT_EQ(app.Run(), 7) << "ExitInstance's result when the loop gave 0";
    EXPECT_EQ(app.runs, 1);
    EXPECT_GT(app.idleTurns, 0);

    app.exitCode = 0;
    const int turns = app.idleTurns;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QMfcApp::run(&app), 3) << "the loop's own result first";
    EXPECT_GE(app.idleTurns, turns);
}
} // namespace
