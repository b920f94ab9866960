// Printer DCs that print into PDF files: each page is drawn on an A4 image at 300 dots per
// inch and placed into the file when it ends.
#include "platform/gdi/GdiInternal.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QStandardPaths>

#include <cstdio>
#include <strings.h>

namespace halmora::gdi::detail
{
namespace
{
constexpr int kPrinterDpi = 300;
constexpr int kPageWidth = 2480;  // A4, 210 mm
constexpr int kPageHeight = 3508; // 297 mm
} // namespace

struct PrintJob
{
    QImage page{kPageWidth, kPageHeight, QImage::Format_RGB32};
    QString path;
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    bool inPage = false;
    int pages = 0;
    ~PrintJob()
    {
        // A job that was not ended leaves no half file behind.
        if (painter)
        {
            painter->end();
            painter.reset();
            writer.reset();
            QFile::remove(path);
        }
    }
};

HDC CreatePrinterDc(const char* device)
{
    if (!device || strcasecmp(device, "PDF") != 0)
        return nullptr;
    HDC hdc = MakeDc(DcKind::Surface);
    Dc* dc = DcOf(hdc);
    dc->print = std::make_shared<PrintJob>();
    dc->print->page.fill(Qt::white);
    dc->image = &dc->print->page;
    return hdc;
}

bool PrinterCaps(const Dc& dc, int index, int* value)
{
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY: *value = kPrinterDpi; return true;
    case HORZRES:
    case PHYSICALWIDTH: *value = kPageWidth; return true;
    case VERTRES:
    case PHYSICALHEIGHT: *value = kPageHeight; return true;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY: *value = 0; return true;
    case HORZSIZE: *value = 210; return true;
    case VERTSIZE: *value = 297; return true;
    default: (void)dc; return false;
    }
}
} // namespace halmora::gdi::detail

using namespace halmora::gdi::detail;

namespace
{
PrintJob* JobOf(HDC hdc)
{
    Dc* dc = DcOf(hdc);
    return dc ? dc->print.get() : nullptr;
}
} // namespace

int StartDocA(HDC hdc, const DOCINFOA* info)
{
    PrintJob* job = JobOf(hdc);
    if (!job || !info || job->painter)
        return SP_ERROR;
    if (info->lpszOutput && *info->lpszOutput)
        job->path = QString::fromUtf8(info->lpszOutput);
    else
    {
        QString name = info->lpszDocName ? QString::fromUtf8(info->lpszDocName) : QStringLiteral("Document");
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        job->path = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(name + QStringLiteral(".pdf"));
    }
    job->writer = std::make_unique<QPdfWriter>(job->path);
    job->writer->setResolution(kPrinterDpi);
    job->writer->setPageSize(QPageSize(QPageSize::A4));
    job->writer->setPageMargins(QMarginsF(0, 0, 0, 0));
    if (info->lpszDocName)
        job->writer->setTitle(QString::fromUtf8(info->lpszDocName));
    job->painter = std::make_unique<QPainter>();
    if (!job->painter->begin(job->writer.get()))
    {
        job->painter.reset();
        job->writer.reset();
        return SP_ERROR;
    }
    job->pages = 0;
    static int jobs = 0;
    return ++jobs;
}

int StartPage(HDC hdc)
{
    PrintJob* job = JobOf(hdc);
    if (!job || !job->painter || job->inPage)
        return SP_ERROR;
    job->page.fill(Qt::white);
    job->inPage = true;
    return 1;
}

int EndPage(HDC hdc)
{
    PrintJob* job = JobOf(hdc);
    if (!job || !job->painter || !job->inPage)
        return SP_ERROR;
    if (job->pages > 0)
        job->writer->newPage();
    const QRect target = job->painter->viewport();
    job->painter->drawImage(QRect(0, 0, target.width(), target.height()), job->page);
    ++job->pages;
    job->inPage = false;
    return 1;
}

int EndDoc(HDC hdc)
{
    PrintJob* job = JobOf(hdc);
    if (!job || !job->painter)
        return SP_ERROR;
    if (job->inPage)
        EndPage(hdc);
    job->painter->end();
    job->painter.reset();
    job->writer.reset();
    return 1;
}

int AbortDoc(HDC hdc)
{
    PrintJob* job = JobOf(hdc);
    if (!job || !job->painter)
        return SP_ERROR;
    job->painter->end();
    job->painter.reset();
    job->writer.reset();
    QFile::remove(job->path);
    job->inPage = false;
    return 1;
}
