// The class library's MDI demonstration: a main frame with a toolbar, a status bar with panes
// and two documents in child frames whose template menu replaces the frame's own. With a
// file name, takes a picture of the main frame and ends (screenshot.sh).
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QWidget>
#include <QTimer>

#include <cstdio>

namespace
{
constexpr UINT kTake = 9301, kMain = 9300, kLoop = 9316, kNormalize = 9311, kZoom = 9310, kNewTake = 9314,
               kCaps = 9320, kRec = 9321;

class CDemoDoc : public CDocument
{
    DECLARE_DYNCREATE(CDemoDoc)
};
IMPLEMENT_DYNCREATE(CDemoDoc, CDocument)

class CDemoView : public CView
{
    DECLARE_DYNCREATE(CDemoView)
protected:
    void OnDraw(CDC* pDC) override
    {
        CRect r;
        GetClientRect(&r);
        pDC->FillSolidRect(&r, RGB(250, 250, 246));
        CPen pen(PS_SOLID, 1, RGB(40, 110, 170));
        CPen* old = pDC->SelectObject(&pen);
        // A waveform-like line, different per document.
        const int seed = GetDocument() != nullptr ? GetDocument()->GetTitle().GetLength() * 7 : 3;
        pDC->MoveTo(0, r.Height() / 2);
        for (int x = 0; x < r.Width(); x += 3)
            pDC->LineTo(x, r.Height() / 2 + ((x * seed) % 41 - 20) * ((x / 37) % 3 + 1) / 2);
        pDC->SelectObject(old);
        pDC->SetBkMode(TRANSPARENT);
        pDC->TextOut(8, 6, GetDocument() != nullptr ? GetDocument()->GetTitle() : CString());
    }
    void OnLoop() {}
    void OnUpdateLoop(CCmdUI* ui) { ui->SetCheck(1); }
    void OnZoom() {}
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDemoView, CView)
BEGIN_MESSAGE_MAP(CDemoView, CView)
    ON_COMMAND(kLoop, &CDemoView::OnLoop)
    ON_UPDATE_COMMAND_UI(kLoop, &CDemoView::OnUpdateLoop)
    ON_COMMAND(kZoom, &CDemoView::OnZoom)
END_MESSAGE_MAP()

class CDemoFrame : public CMDIFrameWnd
{
public:
    CToolBar m_toolBar;
    CStatusBar m_statusBar;
    CBitmap m_images;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT buttons[] = {kNewTake, ID_SEPARATOR, kLoop, kNormalize, kZoom};
        static const UINT indicators[] = {ID_SEPARATOR, kCaps, kRec};
        if (!m_toolBar.Create(this) || !m_statusBar.Create(this) || !m_statusBar.SetIndicators(indicators, 3))
            return -1;
        // Four 16x16 images in colours, left to right.
        CClientDC dc(this);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        m_images.CreateCompatibleBitmap(&dc, 64, 16);
        CBitmap* old = memory.SelectObject(&m_images);
        const COLORREF colours[] = {RGB(60, 140, 60), RGB(200, 120, 30), RGB(40, 110, 170), RGB(150, 60, 150)};
        for (int i = 0; i < 4; ++i)
        {
            memory.FillSolidRect(i * 16, 0, 16, 16, RGB(240, 240, 240));
            memory.FillSolidRect(i * 16 + 3, 3, 10, 10, colours[i]);
        }
        memory.SelectObject(old);
        m_toolBar.SetBitmap(m_images, CSize(16, 16));
        m_toolBar.SetButtons(buttons, 5);
        m_statusBar.SetPaneText(0, "Ready");
        return 0;
    }
    void OnNewTake() { AfxGetApp()->OnFileNew(); }
    void OnNormalize() {}
    void OnUpdateRec(CCmdUI* ui) { ui->SetText("REC"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CDemoFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(kNewTake, &CDemoFrame::OnNewTake)
    ON_COMMAND(kNormalize, &CDemoFrame::OnNormalize)
    ON_UPDATE_COMMAND_UI(kRec, &CDemoFrame::OnUpdateRec)
END_MESSAGE_MAP()

class CDemoApp : public CWinApp
{
public:
    CDemoApp() : CWinApp("Halmora MDI") {}
    BOOL InitInstance() override
    {
        InitCommonControls();
        AddDocTemplate(new CMultiDocTemplate(kTake, RUNTIME_CLASS(CDemoDoc), RUNTIME_CLASS(CMDIChildWnd),
                                             RUNTIME_CLASS(CDemoView)));
        CDemoFrame* frame = new CDemoFrame;
        if (!frame->LoadFrame(kMain))
            return FALSE;
        m_pMainWnd = frame;
        frame->MoveWindow(20, 20, 720, 480);
        frame->ShowWindow(SW_SHOW);
        OnFileNew();
        OnFileNew();
        frame->MDITile();
        OnIdle(0);
        return TRUE;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling);
    QApplication qt(argc, argv);
    CDemoApp app;
    if (!app.InitInstance())
    {
        std::fprintf(stderr, "the demo frame could not be made\n");
        return 1;
    }
    if (argc < 2)
        return app.Run();
    const QString out = QString::fromLocal8Bit(argv[1]);
    int result = 1;
    QTimer::singleShot(800, [&] {
        app.OnIdle(0);
        QWidget* host = halmora::win::HostWidget(app.m_pMainWnd->m_hWnd);
        if (host != nullptr && host->grab().save(out, "PNG"))
            result = 0;
        else
            std::fprintf(stderr, "could not write %s\n", argv[1]);
        app.m_pMainWnd->DestroyWindow();
    });
    app.Run();
    return result;
}
