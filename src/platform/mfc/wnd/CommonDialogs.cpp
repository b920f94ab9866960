#include "platform/mfc/wnd/CommonDialogs.h"

#include "platform/controls/MessageBox.h"
#include "platform/files/FileApi.h"
#include "platform/mfc/wnd/AfxWin.h"
#include "platform/res/ResourceScript.h"
#include "platform/win/QtWinMigrate.h"
#include "platform/win/WindowSurface.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>
#include <string>
#include <vector>

struct ITEMIDLIST
{
    std::string path;
};

IMPLEMENT_DYNAMIC(CCommonDialog, CDialog)
IMPLEMENT_DYNAMIC(CFileDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)

BEGIN_MESSAGE_MAP(CCommonDialog, CDialog)
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

namespace halmora::mfc::detail
{
thread_local DWORD t_commonDialogError = 0;
constexpr char kCommonDialogFrameClass[] = "HalmoraCommonDialog";
constexpr char kCommonDialogPartClass[] = "HalmoraCommonDialogPart";

QString QtText(LPCSTR text) { return text != nullptr ? QString::fromUtf8(text) : QString(); }

// "Text|*.a;*.b|All|*.*||" and the zero-byte form as pairs; "*.*" means every file.
struct FilterEntry
{
    QString text;
    QStringList patterns;
};

std::vector<FilterEntry> ParseZeroFilter(LPCSTR filter)
{
    std::vector<FilterEntry> out;
    if (filter == nullptr)
        return out;
    for (const char* p = filter; *p != '\0';)
    {
        FilterEntry e;
        e.text = QString::fromUtf8(p);
        p += std::strlen(p) + 1;
        if (*p == '\0')
            break; // a text without patterns ends the list
        for (const QString& pattern : QString::fromUtf8(p).split(';', Qt::SkipEmptyParts))
        {
            const QString t = pattern.trimmed();
            if (!t.isEmpty())
                e.patterns << (t == "*.*" ? QStringLiteral("*") : t);
        }
        p += std::strlen(p) + 1;
        out.push_back(e);
    }
    return out;
}

// Qt shows a filter's text without its last "(...)" (HideNameFilterDetails) and takes the
// patterns from there: the program's text stays as it is.
QStringList QtNameFilters(const std::vector<FilterEntry>& entries)
{
    QStringList list;
    for (const FilterEntry& e : entries)
        list << e.text + " (" + (e.patterns.isEmpty() ? QStringLiteral("*") : e.patterns.join(' ')) + ")";
    return list;
}

enum class DialogKind
{
    OpenFile,
    SaveFile,
    Folder,
    Colour,
    Font
};

class CommonDialogHost;
CommonDialogHost* HostOf(HWND frame);

class HostedFileDialog : public QFileDialog
{
public:
    HostedFileDialog(QWidget* parent, CommonDialogHost* host) : QFileDialog(parent), host_(host) {}
    void accept() override;
    void reject() override;

private:
    CommonDialogHost* host_;
};

class HostedColorDialog : public QColorDialog
{
public:
    HostedColorDialog(QWidget* parent, HWND frame) : QColorDialog(parent), frame_(frame) {}
    void done(int r) override { ::SendMessageA(frame_, WM_COMMAND, r == Accepted ? IDOK : IDCANCEL, 0); }

private:
    HWND frame_;
};

class HostedFontDialog : public QFontDialog
{
public:
    HostedFontDialog(QWidget* parent, HWND frame) : QFontDialog(parent), frame_(frame) {}
    void done(int r) override { ::SendMessageA(frame_, WM_COMMAND, r == Accepted ? IDOK : IDCANCEL, 0); }

private:
    HWND frame_;
};

// Right-button clicks on Qt's widgets reach the frame as its own mouse messages, so a
// dialog's message map can offer a context menu.
class RightClickForwarder : public QObject
{
public:
    RightClickForwarder(QObject* parent, HWND frame) : QObject(parent), frame_(frame) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        {
            POINT pt{static_cast<QMouseEvent*>(event)->globalPos().x(), static_cast<QMouseEvent*>(event)->globalPos().y()};
            ::ScreenToClient(frame_, &pt);
            const UINT msg = event->type() == QEvent::MouseButtonPress ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            ::PostMessageA(frame_, msg, MK_RBUTTON, MAKELPARAM(pt.x, pt.y));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    HWND frame_;
};

// The frame's loop owner when no dialog object is bound to it.
class ModalFrameWnd : public CWnd
{
public:
    void BeginModalState()
    {
        m_bModalLoop = TRUE;
        m_nModalResult = IDCANCEL;
    }
};

void CopyText(LPSTR to, const char* from, size_t size)
{
    if (to == nullptr || size == 0)
        return;
    const size_t n = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// One running common dialog: its frame window, Qt's dialog inside it, the template child of
// a file dialog and the hidden stand-ins of the file dialog's own parts.
class CommonDialogHost
{
public:
    CommonDialogHost(DialogKind kind, HWND owner, QString title) : kind_(kind), owner_(owner), title_(std::move(title))
    {
    }
    ~CommonDialogHost() { Destroy(); }

    DialogKind kind_;
    HWND owner_;
    QString title_;
    HWND frame_ = nullptr;
    QWinWidget* container_ = nullptr;
    QDialog* dialog_ = nullptr;
    HostedFileDialog* files_ = nullptr;
    QLabel* browseTitle_ = nullptr;
    QLabel* browseStatus_ = nullptr;
    HWND child_ = nullptr; // the template child of a file dialog
    CWnd* loop_ = nullptr; // runs the modal loop
    ModalFrameWnd loopHelper_; // bound to the frame when no dialog object is
    int result_ = IDCANCEL;

    // File dialogs.
    OPENFILENAMEA* ofn_ = nullptr;
    CFileDialog* fileObject_ = nullptr;
    QString defExt_;
    // Folder browser.
    BROWSEINFOA* browse_ = nullptr;
    std::string browseChoice_;

    bool CreateFrame();
    void Layout();
    int Run(CCommonDialog* bound);
    static int RunFile(OPENFILENAMEA& ofn, bool open, CFileDialog* object);
    static int RunColour(CHOOSECOLORA& cc, CColorDialog* object);
    static int RunFont(CHOOSEFONTA& cf, CFontDialog* object);
    void Destroy();
    void Finish(int result)
    {
        result_ = result;
        if (loop_ != nullptr)
            loop_->EndModalLoop(result);
    }
    // WM_COMMAND IDOK to the frame: a file dialog validates its name first.
    void Ok()
    {
        if (files_ != nullptr)
            files_->accept();
        else
            Finish(IDOK);
    }
    void AcceptFiles();
    QStringList NamesInField() const;
    bool StoreFileChoice(const QStringList& paths);
    QWidget* Part(int id) const;
    void SetPartText(int id, const QString& text);
    QString PartText(int id) const;
    void NotifyFolderChange();
    // Qt tells no change of its own for a folder set from outside.
    void GoToFolder(const QString& folder)
    {
        files_->setDirectory(folder);
        NotifyFolderChange();
    }
    void NotifySelChange(const QString& path);
    void NotifyTypeChange(const QString& filter);
    LRESULT FrameMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT FileDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam);
};

CommonDialogHost* HostOf(HWND frame)
{
    return reinterpret_cast<CommonDialogHost*>(::GetWindowLongPtrA(frame, GWLP_USERDATA));
}

LRESULT CommonDialogFrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (CommonDialogHost* host = HostOf(hwnd))
        return host->FrameMessage(msg, wParam, lParam);
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The stand-ins of the file dialog's parts: their texts are the Qt widgets' texts.
LRESULT CommonDialogPartProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND frame = ::GetParent(hwnd);
    CommonDialogHost* host = frame != nullptr ? HostOf(frame) : nullptr;
    const int id = ::GetDlgCtrlID(hwnd);
    if (host != nullptr)
    {
        switch (msg)
        {
        case WM_SETTEXT:
            host->SetPartText(id, QtText(reinterpret_cast<LPCSTR>(lParam)));
            return TRUE;
        case WM_GETTEXTLENGTH:
            return host->PartText(id).toUtf8().size();
        case WM_GETTEXT:
        {
            if (wParam == 0)
                return 0;
            const QByteArray text = host->PartText(id).toUtf8();
            const size_t n = std::min(static_cast<size_t>(text.size()), static_cast<size_t>(wParam) - 1);
            std::memcpy(reinterpret_cast<char*>(lParam), text.constData(), n);
            reinterpret_cast<char*>(lParam)[n] = '\0';
            return static_cast<LRESULT>(n);
        }
        default:
            break;
        }
    }
    return ::DefWindowProcA(hwnd, msg, wParam, lParam);
}

void RegisterCommonDialogClasses()
{
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &CommonDialogFrameProc;
        wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = kCommonDialogFrameClass;
        ::RegisterClassA(&wc);
        WNDCLASSA part{};
        part.lpfnWndProc = &CommonDialogPartProc;
        part.lpszClassName = kCommonDialogPartClass;
        ::RegisterClassA(&part);
        return true;
    }();
    (void)registered;
}

constexpr int kFileDialogParts[] = {IDOK, IDCANCEL, cmb1, cmb13, edt1, lst1, stc2, stc3, stc4};

bool CommonDialogHost::CreateFrame()
{
    RegisterCommonDialogClasses();
    frame_ = ::CreateWindowExA(WS_EX_DLGMODALFRAME, kCommonDialogFrameClass, title_.toUtf8().constData(),
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN, 0, 0, 600, 420,
                               owner_, nullptr, nullptr, nullptr);
    if (frame_ == nullptr)
        return false;
    ::SetWindowLongPtrA(frame_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    container_ = new QWinWidget(frame_);
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    switch (kind_)
    {
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
    case DialogKind::Folder:
        files_ = new HostedFileDialog(container_, this);
        dialog_ = files_;
        files_->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite |
                           QFileDialog::HideNameFilterDetails);
        QObject::connect(files_, &QFileDialog::directoryEntered, [this](const QString&) { NotifyFolderChange(); });
        QObject::connect(files_, &QFileDialog::currentChanged, [this](const QString& p) { NotifySelChange(p); });
        QObject::connect(files_, &QFileDialog::filterSelected, [this](const QString& f) { NotifyTypeChange(f); });
        break;
    case DialogKind::Colour:
        dialog_ = new HostedColorDialog(container_, frame_);
        static_cast<QColorDialog*>(dialog_)->setOptions(QColorDialog::DontUseNativeDialog);
        break;
    case DialogKind::Font:
        dialog_ = new HostedFontDialog(container_, frame_);
        static_cast<QFontDialog*>(dialog_)->setOptions(QFontDialog::DontUseNativeDialog);
        break;
    }
    dialog_->setWindowFlags(Qt::Widget);
    if (kind_ == DialogKind::Folder)
    {
        browseTitle_ = new QLabel(container_);
        browseTitle_->setWordWrap(true);
        layout->addWidget(browseTitle_);
    }
    layout->addWidget(dialog_, 1);
    if (kind_ == DialogKind::Folder)
    {
        browseStatus_ = new QLabel(container_);
        layout->addWidget(browseStatus_);
    }
    if (kind_ == DialogKind::Colour || kind_ == DialogKind::Font)
    {
        auto* forwarder = new RightClickForwarder(dialog_, frame_);
        dialog_->installEventFilter(forwarder);
        for (QWidget* w : dialog_->findChildren<QWidget*>())
            w->installEventFilter(forwarder);
    }
    if (files_ != nullptr && kind_ != DialogKind::Folder)
        for (int id : kFileDialogParts)
            ::CreateWindowExA(0, kCommonDialogPartClass, "", WS_CHILD, 0, 0, 0, 0, frame_,
                              reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
    return true;
}

QWidget* CommonDialogHost::Part(int id) const
{
    if (files_ == nullptr)
        return nullptr;
    QDialogButtonBox* buttons = files_->findChild<QDialogButtonBox*>("buttonBox");
    switch (id)
    {
    case IDOK:
        return buttons != nullptr ? buttons->button(files_->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                                   : QDialogButtonBox::Open)
                                  : nullptr;
    case IDCANCEL:
        return buttons != nullptr ? buttons->button(QDialogButtonBox::Cancel) : nullptr;
    case cmb1:
        return files_->findChild<QComboBox*>("fileTypeCombo");
    case cmb13:
    case edt1:
        return files_->findChild<QLineEdit*>("fileNameEdit");
    case lst1:
        return files_->findChild<QWidget*>("listView");
    case stc2:
        return files_->findChild<QLabel*>("fileTypeLabel");
    case stc3:
        return files_->findChild<QLabel*>("fileNameLabel");
    case stc4:
        return files_->findChild<QLabel*>("lookInLabel");
    default:
        return nullptr;
    }
}

void CommonDialogHost::SetPartText(int id, const QString& text)
{
    if (files_ == nullptr)
        return;
    switch (id)
    {
    case IDOK:
        files_->setLabelText(QFileDialog::Accept, text);
        return;
    case IDCANCEL:
        files_->setLabelText(QFileDialog::Reject, text);
        return;
    case stc2:
        files_->setLabelText(QFileDialog::FileType, text);
        return;
    case stc3:
        files_->setLabelText(QFileDialog::FileName, text);
        return;
    case stc4:
        files_->setLabelText(QFileDialog::LookIn, text);
        return;
    case cmb13:
    case edt1:
        if (auto* edit = qobject_cast<QLineEdit*>(Part(id)))
            edit->setText(text);
        return;
    default:
        return;
    }
}

QString CommonDialogHost::PartText(int id) const
{
    QWidget* w = Part(id);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* button = qobject_cast<QPushButton*>(w))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    return {};
}

void CommonDialogHost::Layout()
{
    if (frame_ == nullptr || container_ == nullptr)
        return;
    RECT client{};
    ::GetClientRect(frame_, &client);
    int childHeight = 0;
    if (child_ != nullptr)
    {
        RECT r{};
        ::GetWindowRect(child_, &r);
        childHeight = r.bottom - r.top;
    }
    POINT origin{0, 0};
    ::ClientToScreen(frame_, &origin);
    QWidget* host = container_->parentWidget();
    const QPoint topLeft = host != nullptr ? host->mapFromGlobal(QPoint(origin.x, origin.y)) : QPoint();
    container_->setGeometry(topLeft.x(), topLeft.y(), client.right, std::max(0, static_cast<int>(client.bottom) - childHeight));
    container_->show();
    // The stand-ins keep the place of the widgets they stand for.
    for (int id : kFileDialogParts)
    {
        HWND part = ::GetDlgItem(frame_, id);
        QWidget* w = Part(id);
        if (part == nullptr || w == nullptr || host == nullptr)
            continue;
        const QPoint p = w->mapTo(host, QPoint(0, 0)) - topLeft;
        ::MoveWindow(part, p.x(), p.y(), w->width(), w->height(), FALSE);
    }
    // The template child last: its WM_SIZE finds the stand-ins in their new places.
    if (child_ != nullptr)
        ::MoveWindow(child_, 0, client.bottom - childHeight, client.right, childHeight, TRUE);
}

int CommonDialogHost::Run(CCommonDialog* bound)
{
    // Size: Qt's dialog at its preferred size, the template child below it at least as wide.
    int width = dialog_->sizeHint().width();
    int height = dialog_->sizeHint().height() + (browseTitle_ != nullptr ? 2 * browseTitle_->sizeHint().height() : 0);
    if (child_ != nullptr)
    {
        RECT r{};
        ::GetWindowRect(child_, &r);
        width = std::max(width, static_cast<int>(r.right - r.left));
        height += r.bottom - r.top;
    }
    width = std::max(width, 480);
    RECT frameRect{0, 0, width, height};
    ::AdjustWindowRectEx(&frameRect, static_cast<DWORD>(::GetWindowLongA(frame_, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(frame_, GWL_EXSTYLE)));
    const int fw = frameRect.right - frameRect.left;
    const int fh = frameRect.bottom - frameRect.top;
    RECT area{};
    if (owner_ == nullptr || !::GetWindowRect(owner_, &area))
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    ::SetWindowPos(frame_, nullptr, area.left + ((area.right - area.left) - fw) / 2,
                   std::max(static_cast<int>(area.top), area.top + ((area.bottom - area.top) - fh) / 2), fw, fh,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();

    if (bound != nullptr)
    {
        loop_ = bound;
        bound->m_bModalLoop = TRUE;
        bound->m_nModalResult = IDCANCEL;
    }
    else
    {
        loopHelper_.SubclassWindow(frame_);
        loopHelper_.BeginModalState();
        loop_ = &loopHelper_;
    }
    const bool ownerWasEnabled = owner_ != nullptr && ::IsWindowEnabled(owner_);
    if (ownerWasEnabled)
        ::EnableWindow(owner_, FALSE);
    result_ = IDCANCEL;
    ::ShowWindow(frame_, SW_SHOWNORMAL);
    // Qt lays out widgets that were hidden only when they show: the stand-ins follow now.
    Layout();
    ::UpdateWindow(frame_);
    if (fileObject_ != nullptr)
    {
        fileObject_->OnInitDone();
        fileObject_->OnFolderChange();
    }
    if (browse_ != nullptr && browse_->lpfn != nullptr)
        browse_->lpfn(frame_, BFFM_INITIALIZED, 0, browse_->lParam);
    // The loop's own result: EndDialog on the dialog object ends it too.
    if (loop_->ContinueModal())
        result_ = loop_->RunModalLoop();
    if (ownerWasEnabled && ::IsWindow(owner_))
        ::EnableWindow(owner_, TRUE);
    if (owner_ != nullptr && ::IsWindow(owner_))
        ::SetActiveWindow(owner_);
    return result_;
}

void CommonDialogHost::Destroy()
{
    if (frame_ == nullptr)
        return;
    HWND frame = frame_;
    ::SetWindowLongPtrA(frame, GWLP_USERDATA, 0);
    delete container_; // Qt's dialog goes before the window it lives in
    container_ = nullptr;
    dialog_ = nullptr;
    files_ = nullptr;
    frame_ = nullptr;
    if (::IsWindow(frame))
        ::DestroyWindow(frame);
}

void CommonDialogHost::NotifyFolderChange()
{
    if (fileObject_ != nullptr)
        fileObject_->OnFolderChange();
    if (browse_ != nullptr && browse_->lpfn != nullptr && files_ != nullptr)
    {
        ITEMIDLIST item{QDir::cleanPath(files_->directory().absolutePath()).toStdString()};
        browse_->lpfn(frame_, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item), browse_->lParam);
    }
}

void CommonDialogHost::NotifySelChange(const QString& path)
{
    if (fileObject_ != nullptr)
        fileObject_->OnFileNameChange();
    if (browse_ != nullptr && browse_->lpfn != nullptr && !path.isEmpty())
    {
        ITEMIDLIST item{QDir::cleanPath(path).toStdString()};
        browse_->lpfn(frame_, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item), browse_->lParam);
    }
}

void CommonDialogHost::NotifyTypeChange(const QString& filter)
{
    if (ofn_ == nullptr || files_ == nullptr)
        return;
    const int index = files_->nameFilters().indexOf(filter);
    if (index >= 0)
        ofn_->nFilterIndex = static_cast<DWORD>(index + 1);
    if (fileObject_ != nullptr)
        fileObject_->OnTypeChange();
}

int Ask(HWND frame, const QString& text, UINT type)
{
    return ::MessageBoxA(frame, text.toUtf8().constData(), nullptr, type);
}

// The name in the field is checked by the structure's flags, then written into it; the
// dialog object has the last word (OnFileNameOK).
void CommonDialogHost::AcceptFiles()
{
    QStringList paths = NamesInField();
    if (paths.isEmpty())
        return;
    if (kind_ == DialogKind::Folder)
    {
        const QString folder = QDir::cleanPath(paths.front());
        if (!QFileInfo(folder).isDir())
        {
            Ask(frame_, QString("%1\nThe folder does not exist.").arg(folder), MB_OK | MB_ICONWARNING);
            return;
        }
        browseChoice_ = folder.toStdString();
        Finish(IDOK);
        return;
    }
    // A folder typed into the name field is opened, as the original's OK does.
    if (paths.size() == 1 && QFileInfo(paths.front()).isDir())
    {
        GoToFolder(paths.front());
        if (auto* edit = qobject_cast<QLineEdit*>(Part(cmb13)))
            edit->clear();
        return;
    }
    const DWORD flags = ofn_->Flags;
    for (QString& path : paths)
    {
        QFileInfo info(path);
        if (!defExt_.isEmpty() && !info.fileName().contains('.'))
            path += "." + defExt_;
        info = QFileInfo(path);
        if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 && !info.dir().exists())
        {
            Ask(frame_, QString("%1\nPath does not exist.\nCheck the path and try again.").arg(info.absolutePath()),
                MB_OK | MB_ICONWARNING);
            return;
        }
        if ((flags & OFN_FILEMUSTEXIST) != 0 && !info.exists())
        {
            Ask(frame_, QString("%1\nFile not found.\nCheck the file name and try again.").arg(info.fileName()),
                MB_OK | MB_ICONWARNING);
            return;
        }
        if (kind_ == DialogKind::SaveFile && (flags & OFN_OVERWRITEPROMPT) != 0 && info.exists() &&
            Ask(frame_, QString("%1 already exists.\nDo you want to replace it?").arg(info.fileName()),
                MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        if ((flags & OFN_CREATEPROMPT) != 0 && !info.exists() &&
            Ask(frame_, QString("%1\nThis file does not exist.\nDo you want to create it?").arg(info.fileName()),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
    }
    if (!StoreFileChoice(paths))
    {
        t_commonDialogError = FNERR_BUFFERTOOSMALL;
        Finish(IDCANCEL);
        return;
    }
    if (fileObject_ != nullptr && fileObject_->OnFileNameOK())
        return; // refused: the dialog stays
    Finish(IDOK);
}

// What the name field holds, against the folder shown: one name, or several in double
// quotes; an empty field takes the selection of the list.
QStringList CommonDialogHost::NamesInField() const
{
    const QString text = PartText(cmb13).trimmed();
    if (text.isEmpty())
        return files_->selectedFiles();
    QStringList names;
    if (text.startsWith('"'))
    {
        for (const QString& part : text.split('"'))
            if (!part.trimmed().isEmpty())
                names << part;
    }
    else
        names << text;
    const QDir folder = files_->directory();
    QStringList paths;
    for (const QString& name : names)
        paths << QDir::cleanPath(folder.absoluteFilePath(name));
    return paths;
}

// One path as it is; several as the folder and the names, each ended by a zero byte and the
// list by another.
bool CommonDialogHost::StoreFileChoice(const QStringList& paths)
{
    std::string out;
    WORD offset = 0;
    if (paths.size() == 1)
    {
        const QFileInfo info(paths.front());
        out = QDir::cleanPath(info.absoluteFilePath()).toStdString();
        offset = static_cast<WORD>(out.size() - info.fileName().toUtf8().size());
    }
    else
    {
        out = QDir::cleanPath(QFileInfo(paths.front()).absolutePath()).toStdString();
        offset = static_cast<WORD>(out.size() + 1);
        for (const QString& p : paths)
            out += '\0' + QFileInfo(p).fileName().toStdString();
        out += '\0';
    }
    if (ofn_->lpstrFile == nullptr || out.size() + 1 > ofn_->nMaxFile)
        return false;
    std::memcpy(ofn_->lpstrFile, out.data(), out.size());
    ofn_->lpstrFile[out.size()] = '\0';
    ofn_->nFileOffset = offset;
    const std::string name = QFileInfo(paths.front()).fileName().toStdString();
    const size_t dot = name.rfind('.');
    ofn_->nFileExtension =
        static_cast<WORD>(paths.size() == 1 ? (dot == std::string::npos ? out.size() : offset + dot + 1) : 0);
    if (ofn_->lpstrFileTitle != nullptr && ofn_->nMaxFileTitle > 0)
        CopyText(ofn_->lpstrFileTitle, name.c_str(), ofn_->nMaxFileTitle);
    const int index = files_->nameFilters().indexOf(files_->selectedNameFilter());
    if (index >= 0)
        ofn_->nFilterIndex = static_cast<DWORD>(index + 1);
    return true;
}

LRESULT CommonDialogHost::FileDialogMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (files_ == nullptr)
        return -1;
    QString text;
    if (msg == CDM_GETSPEC)
        text = PartText(cmb13);
    else if (msg == CDM_GETFOLDERPATH)
        text = QDir::cleanPath(files_->directory().absolutePath());
    else
        text = QDir::cleanPath(files_->directory().absoluteFilePath(PartText(cmb13)));
    const QByteArray bytes = text.toUtf8();
    if (lParam != 0 && wParam > 0)
        CopyText(reinterpret_cast<LPSTR>(lParam), bytes.constData(), wParam);
    return bytes.size() + 1;
}

LRESULT CommonDialogHost::FrameMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The browser's messages share their numbers with the file dialog's.
    if (kind_ == DialogKind::Folder)
    {
        switch (msg)
        {
        case BFFM_SETSTATUSTEXTA:
            if (browseStatus_ != nullptr)
                browseStatus_->setText(QtText(reinterpret_cast<LPCSTR>(lParam)));
            return 0;
        case BFFM_ENABLEOK:
            if (files_ != nullptr)
                if (auto* buttons = files_->findChild<QDialogButtonBox*>("buttonBox"))
                    for (QAbstractButton* b : buttons->buttons())
                        if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole)
                            b->setEnabled(lParam != 0);
            return 0;
        case BFFM_SETSELECTIONA:
            if (files_ != nullptr && lParam != 0)
            {
                const QString path = wParam != 0 ? QtText(reinterpret_cast<LPCSTR>(lParam))
                                                 : QString::fromStdString(reinterpret_cast<LPCITEMIDLIST>(lParam)->path);
                if (QFileInfo(path).isDir())
                    GoToFolder(path);
            }
            return 0;
        default:
            break;
        }
    }
    else
    {
        switch (msg)
        {
        case CDM_GETSPEC:
        case CDM_GETFILEPATH:
        case CDM_GETFOLDERPATH:
            return FileDialogMessage(msg, wParam, lParam);
        case CDM_SETCONTROLTEXT:
            SetPartText(static_cast<int>(wParam), QtText(reinterpret_cast<LPCSTR>(lParam)));
            return 0;
        case CDM_HIDECONTROL:
            if (QWidget* w = Part(static_cast<int>(wParam)))
                w->hide();
            return 0;
        case CDM_SETDEFEXT:
            defExt_ = QtText(reinterpret_cast<LPCSTR>(lParam));
            return 0;
        default:
            break;
        }
    }
    switch (msg)
    {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
        {
            Ok();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL)
        {
            Finish(IDCANCEL);
            return 0;
        }
        break;
    case WM_CLOSE:
        ::SendMessageA(frame_, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case WM_SIZE:
        Layout();
        break;
    default:
        break;
    }
    return ::DefWindowProcA(frame_, msg, wParam, lParam);
}

void HostedFileDialog::accept() { host_->AcceptFiles(); }
void HostedFileDialog::reject() { ::SendMessageA(host_->frame_, WM_COMMAND, IDCANCEL, 0); }

// The start folder and name of a file dialog: the name may carry a folder of its own.
void StartFileDialog(CommonDialogHost& host, const OPENFILENAMEA& ofn)
{
    QFileDialog* d = host.files_;
    const bool save = host.kind_ == DialogKind::SaveFile;
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        d->setFileMode(QFileDialog::AnyFile);
    else if ((ofn.Flags & OFN_ALLOWMULTISELECT) != 0)
        d->setFileMode(QFileDialog::ExistingFiles);
    else
        d->setFileMode((ofn.Flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QStringList filters = QtNameFilters(ParseZeroFilter(ofn.lpstrFilter));
    if (!filters.isEmpty())
    {
        d->setNameFilters(filters);
        const int index = ofn.nFilterIndex > 0 ? static_cast<int>(ofn.nFilterIndex) - 1 : 0;
        d->selectNameFilter(filters.value(std::min(index, static_cast<int>(filters.size()) - 1)));
    }
    QString folder = QtText(ofn.lpstrInitialDir);
    QString name = ofn.lpstrFile != nullptr ? QtText(ofn.lpstrFile) : QString();
    if (name.contains('/'))
    {
        const QFileInfo info(name);
        if (folder.isEmpty() || info.isAbsolute())
            folder = info.absolutePath();
        name = info.fileName();
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::currentPath();
    d->setDirectory(folder);
    if (!name.isEmpty())
        d->selectFile(name);
    host.defExt_ = QtText(ofn.lpstrDefExt);
}

int CommonDialogHost::RunFile(OPENFILENAMEA& ofn, bool open, CFileDialog* object)
{
    t_commonDialogError = 0;
    if (ofn.lStructSize < sizeof(DWORD) * 2)
    {
        t_commonDialogError = CDERR_STRUCTSIZE;
        return -1;
    }
    QString title = QtText(ofn.lpstrTitle);
    if (title.isEmpty())
        title = open ? "Open" : "Save As";
    HWND owner = ofn.hwndOwner;
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    CommonDialogHost host(open ? DialogKind::OpenFile : DialogKind::SaveFile, owner, title);
    if (!host.CreateFrame())
    {
        t_commonDialogError = CDERR_INITIALIZATION;
        return -1;
    }
    host.ofn_ = &ofn;
    StartFileDialog(host, ofn);
    if (object != nullptr)
    {
        // The object is bound to the child that holds its template (an empty one without).
        static const halmora::res::DialogTemplate empty = [] {
            halmora::res::DialogTemplate t;
            t.style = WS_CHILD | WS_VISIBLE | DS_CONTROL | DS_3DLOOK;
            return t;
        }();
        object->m_pHost = &host;
        host.fileObject_ = object;
        CWnd* frame = CWnd::FromHandle(host.frame_);
        const BOOL made = (ofn.Flags & OFN_ENABLETEMPLATE) != 0 && ofn.lpTemplateName != nullptr
                              ? object->CDialog::Create(ofn.lpTemplateName, frame)
                              : object->CDialog::CreateIndirect(&empty, frame);
        if (!made)
        {
            object->m_pHost = nullptr;
            t_commonDialogError = CDERR_FINDRESFAILURE;
            return -1;
        }
        host.child_ = object->m_hWnd;
        // A template child is a control parent inside the frame, wherever its script put it.
        ::SetWindowLongA(host.child_, GWL_STYLE, (::GetWindowLongA(host.child_, GWL_STYLE) & ~(WS_POPUP | WS_CAPTION)) | WS_CHILD);
        ::ShowWindow(host.child_, SW_SHOW);
    }
    const int result = host.Run(nullptr);
    if (object != nullptr)
    {
        if (object->m_hWnd != nullptr)
            object->DestroyWindow();
        object->m_pHost = nullptr;
    }
    return result;
}

QColor QtColour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ColourRef(const QColor& c) { return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue())); }

int CommonDialogHost::RunColour(CHOOSECOLORA& cc, CColorDialog* object)
{
    t_commonDialogError = 0;
    HWND owner = cc.hwndOwner;
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    CommonDialogHost host(DialogKind::Colour, owner, "Color");
    if (!host.CreateFrame())
    {
        t_commonDialogError = CDERR_INITIALIZATION;
        return -1;
    }
    auto* dialog = static_cast<QColorDialog*>(host.dialog_);
    if (cc.lpCustColors != nullptr)
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, QtColour(cc.lpCustColors[i]));
    dialog->setCurrentColor((cc.Flags & CC_RGBINIT) != 0 ? QtColour(cc.rgbResult) : QColor(Qt::black));
    if (object != nullptr)
    {
        object->m_pHost = &host;
        object->SubclassWindow(host.frame_);
        object->OnInitDialog();
    }
    const int result = host.Run(object);
    if (result == IDOK)
    {
        cc.rgbResult = ColourRef(dialog->currentColor());
        if (cc.lpCustColors != nullptr)
            for (int i = 0; i < 16; ++i)
                cc.lpCustColors[i] = ColourRef(QColorDialog::customColor(i));
    }
    if (object != nullptr)
        object->m_pHost = nullptr;
    return result;
}

int LogicalDpi()
{
    HDC dc = ::GetDC(nullptr);
    const int dpi = dc != nullptr ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc != nullptr)
        ::ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

int CommonDialogHost::RunFont(CHOOSEFONTA& cf, CFontDialog* object)
{
    t_commonDialogError = 0;
    HWND owner = cf.hwndOwner;
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    CommonDialogHost host(DialogKind::Font, owner, "Font");
    if (!host.CreateFrame())
    {
        t_commonDialogError = CDERR_INITIALIZATION;
        return -1;
    }
    auto* dialog = static_cast<QFontDialog*>(host.dialog_);
    if ((cf.Flags & CF_FIXEDPITCHONLY) != 0)
        dialog->setOption(QFontDialog::MonospacedFonts);
    else if ((cf.Flags & CF_SCALABLEONLY) != 0)
        dialog->setOption(QFontDialog::ScalableFonts);
    const int dpi = LogicalDpi();
    if ((cf.Flags & CF_INITTOLOGFONTSTRUCT) != 0 && cf.lpLogFont != nullptr)
    {
        const LOGFONTA& lf = *cf.lpLogFont;
        QFont font(QString::fromUtf8(lf.lfFaceName));
        const int height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
        if (height > 0)
            font.setPointSizeF(height * 72.0 / dpi);
        font.setBold(lf.lfWeight >= FW_SEMIBOLD);
        font.setItalic(lf.lfItalic != 0);
        font.setUnderline(lf.lfUnderline != 0);
        font.setStrikeOut(lf.lfStrikeOut != 0);
        dialog->setCurrentFont(font);
    }
    if (object != nullptr)
    {
        object->m_pHost = &host;
        object->SubclassWindow(host.frame_);
        object->OnInitDialog();
    }
    const int result = host.Run(object);
    if (result == IDOK && cf.lpLogFont != nullptr)
    {
        const QFont font = dialog->currentFont();
        LOGFONTA& lf = *cf.lpLogFont;
        lf = LOGFONTA{};
        CopyText(lf.lfFaceName, font.family().toUtf8().constData(), LF_FACESIZE);
        const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
        lf.lfHeight = -static_cast<LONG>(points * dpi / 72.0 + 0.5);
        lf.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = font.italic() ? 1 : 0;
        lf.lfUnderline = font.underline() ? 1 : 0;
        lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
        lf.lfCharSet = DEFAULT_CHARSET;
        cf.iPointSize = static_cast<INT>(points * 10 + 0.5);
    }
    if (object != nullptr)
        object->m_pHost = nullptr;
    return result;
}
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

// ---- flat functions -------------------------------------------------------------------------------------------
BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) { return ofn != nullptr && CommonDialogHost::RunFile(*ofn, true, nullptr) == IDOK; }
BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) { return ofn != nullptr && CommonDialogHost::RunFile(*ofn, false, nullptr) == IDOK; }
BOOL GetOpenFileNamePreviewA(LPOPENFILENAMEA ofn) { return GetOpenFileNameA(ofn); }
DWORD CommDlgExtendedError() { return t_commonDialogError; }
BOOL ChooseColorA(CHOOSECOLORA* cc) { return cc != nullptr && CommonDialogHost::RunColour(*cc, nullptr) == IDOK; }
BOOL ChooseFontA(CHOOSEFONTA* cf) { return cf != nullptr && CommonDialogHost::RunFont(*cf, nullptr) == IDOK; }

PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* bi)
{
    t_commonDialogError = 0;
    if (bi == nullptr)
        return nullptr;
    HWND owner = bi->hwndOwner;
    while (owner != nullptr && (::GetWindowLongA(owner, GWL_STYLE) & WS_CHILD) != 0)
        owner = ::GetParent(owner);
    CommonDialogHost host(DialogKind::Folder, owner, "Browse For Folder");
    if (!host.CreateFrame())
        return nullptr;
    host.browse_ = bi;
    host.files_->setFileMode(QFileDialog::Directory);
    host.files_->setOption(QFileDialog::ShowDirsOnly);
    host.browseTitle_->setText(QtText(bi->lpszTitle));
    host.browseTitle_->setVisible(bi->lpszTitle != nullptr && *bi->lpszTitle != '\0');
    host.browseStatus_->setVisible((bi->ulFlags & BIF_STATUSTEXT) != 0);
    QString start = bi->pidlRoot != nullptr ? QString::fromStdString(bi->pidlRoot->path) : QDir::homePath();
    host.files_->setDirectory(start);
    if (host.Run(nullptr) != IDOK)
        return nullptr;
    if (bi->pszDisplayName != nullptr)
        CopyText(bi->pszDisplayName, QFileInfo(QString::fromStdString(host.browseChoice_)).fileName().toUtf8().constData(),
                 MAX_PATH);
    return new ITEMIDLIST{host.browseChoice_};
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST pidl, LPSTR pszPath)
{
    if (pidl == nullptr || pszPath == nullptr)
        return FALSE;
    if (pidl->path.size() >= MAX_PATH)
    {
        pszPath[0] = '\0';
        return FALSE;
    }
    CopyText(pszPath, pidl->path.c_str(), MAX_PATH);
    return TRUE;
}

LPITEMIDLIST ILCreateFromPathA(LPCSTR path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    return new ITEMIDLIST{QDir::cleanPath(QString::fromUtf8(path)).toStdString()};
}

void ILFree(LPITEMIDLIST pidl) { delete pidl; }

// ---- CCommonDialog --------------------------------------------------------------------------------------------
CCommonDialog::CCommonDialog(CWnd* pParentWnd) : CDialog(static_cast<LPCSTR>(nullptr), pParentWnd) {}

CCommonDialog::~CCommonDialog() = default;

void CCommonDialog::OnOK()
{
    if (m_pHost != nullptr)
        m_pHost->Ok();
}

void CCommonDialog::OnCancel()
{
    if (m_pHost != nullptr)
        m_pHost->Finish(IDCANCEL);
}

void CCommonDialog::OnShowWindow(BOOL bShow, UINT nStatus)
{
    // EndDialog on a file dialog's object hides its child: the whole dialog ends with that result.
    if (!bShow && m_pHost != nullptr && m_pHost->child_ == m_hWnd && m_pHost->loop_ != nullptr &&
        m_pHost->loop_->ContinueModal())
        m_pHost->Finish(m_nModalResult >= 0 ? m_nModalResult : IDCANCEL);
    CDialog::OnShowWindow(bShow, nStatus);
}

// ---- CFileDialog ----------------------------------------------------------------------------------------------
CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd, DWORD, BOOL)
    : CCommonDialog(pParentWnd), m_bOpenFileDialog(bOpenFileDialog)
{
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLEHOOK;
    if (lpszDefExt != nullptr)
    {
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != nullptr)
        CopyText(m_szFileName, lpszFileName, MAX_PATH);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = sizeof m_szFileTitle;
    if (lpszFilter != nullptr)
    {
        // "|" separates the texts; the zero-byte form follows the structure's rules.
        m_strFilter = lpszFilter;
        m_strFilter.Replace('|', '\0');
        m_ofn.lpstrFilter = m_strFilter;
    }
}

INT_PTR CFileDialog::DoModal()
{
    if (m_ofn.hwndOwner == nullptr)
        m_ofn.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    if (m_lpszTemplateName != nullptr && m_ofn.lpTemplateName == nullptr)
        m_ofn.lpTemplateName = m_lpszTemplateName;
    const int result = CommonDialogHost::RunFile(m_ofn, m_bOpenFileDialog != FALSE, this);
    return result;
}

CString CFileDialog::GetPathName() const
{
    if (m_pHost != nullptr && m_pHost->frame_ != nullptr)
    {
        char path[MAX_PATH * 4] = {};
        ::SendMessageA(m_pHost->frame_, CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        return CString(path);
    }
    if (m_ofn.lpstrFile == nullptr)
        return CString();
    // Several names: the path of the first.
    if ((m_ofn.Flags & OFN_ALLOWMULTISELECT) != 0 && m_ofn.nFileOffset > 0 && m_ofn.lpstrFile[m_ofn.nFileOffset - 1] == '\0')
    {
        POSITION pos = GetStartPosition();
        return GetNextPathName(pos);
    }
    return CString(m_ofn.lpstrFile);
}

CString CFileDialog::GetFileName() const
{
    const CString path = GetPathName();
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

CString CFileDialog::GetFileExt() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFolderPath() const
{
    if (m_pHost != nullptr && m_pHost->frame_ != nullptr)
    {
        char path[MAX_PATH * 4] = {};
        ::SendMessageA(m_pHost->frame_, CDM_GETFOLDERPATH, sizeof path, reinterpret_cast<LPARAM>(path));
        return CString(path);
    }
    const CString path = GetPathName();
    const int slash = path.ReverseFind('/');
    return slash <= 0 ? CString(slash == 0 ? "/" : "") : path.Left(slash);
}

POSITION CFileDialog::GetStartPosition() const
{
    if (m_ofn.lpstrFile == nullptr || m_ofn.lpstrFile[0] == '\0')
        return nullptr;
    return reinterpret_cast<POSITION>(m_ofn.lpstrFile);
}

CString CFileDialog::GetNextPathName(POSITION& pos) const
{
    const char* p = reinterpret_cast<const char*>(pos);
    const char* buffer = m_ofn.lpstrFile;
    if (p == nullptr || buffer == nullptr)
        return CString();
    const size_t folderLength = std::strlen(buffer);
    // One path: the whole text; several: the folder, then the names in turn.
    if (buffer[folderLength + 1] == '\0' || (m_ofn.Flags & OFN_ALLOWMULTISELECT) == 0)
    {
        pos = nullptr;
        return CString(buffer);
    }
    if (p == buffer)
        p = buffer + folderLength + 1;
    CString path(buffer);
    if (path.IsEmpty() || path[path.GetLength() - 1] != '/')
        path += '/';
    path += p;
    const char* next = p + std::strlen(p) + 1;
    pos = *next != '\0' ? reinterpret_cast<POSITION>(const_cast<char*>(next)) : nullptr;
    return path;
}

void CFileDialog::SetControlText(int nID, LPCSTR lpsz)
{
    if (m_pHost != nullptr && m_pHost->frame_ != nullptr)
        ::SendMessageA(m_pHost->frame_, CDM_SETCONTROLTEXT, static_cast<WPARAM>(nID), reinterpret_cast<LPARAM>(lpsz));
}

void CFileDialog::HideControl(int nID)
{
    if (m_pHost != nullptr && m_pHost->frame_ != nullptr)
        ::SendMessageA(m_pHost->frame_, CDM_HIDECONTROL, static_cast<WPARAM>(nID), 0);
}

void CFileDialog::SetDefExt(LPCSTR lpsz)
{
    if (m_pHost != nullptr && m_pHost->frame_ != nullptr)
        ::SendMessageA(m_pHost->frame_, CDM_SETDEFEXT, 0, reinterpret_cast<LPARAM>(lpsz));
}

BOOL CFileDialog::OnFileNameOK() { return FALSE; }
void CFileDialog::OnInitDone() {}
void CFileDialog::OnFileNameChange() {}
void CFileDialog::OnFolderChange() {}
void CFileDialog::OnTypeChange() {}

// ---- CColorDialog ---------------------------------------------------------------------------------------------
COLORREF* CColorDialog::GetSavedCustomColors()
{
    static COLORREF colours[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                   RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colours;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_cc.Flags = dwFlags | CC_ENABLEHOOK;
    m_cc.lpCustColors = GetSavedCustomColors();
    m_cc.rgbResult = clrInit;
    if (clrInit != 0)
        m_cc.Flags |= CC_RGBINIT;
}

INT_PTR CColorDialog::DoModal()
{
    if (m_cc.hwndOwner == nullptr)
        m_cc.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    return CommonDialogHost::RunColour(m_cc, this);
}

void CColorDialog::SetCurrentColor(COLORREF clr)
{
    if (m_pHost != nullptr && m_pHost->dialog_ != nullptr)
        static_cast<QColorDialog*>(m_pHost->dialog_)->setCurrentColor(QtColour(clr));
    m_cc.rgbResult = clr;
    m_cc.Flags |= CC_RGBINIT;
}

// ---- CFontDialog ----------------------------------------------------------------------------------------------
CFontDialog::CFontDialog(LOGFONTA* lplfInitial, DWORD dwFlags, CDC*, CWnd* pParentWnd) : CCommonDialog(pParentWnd)
{
    m_cf.Flags = dwFlags | CF_ENABLEHOOK;
    m_cf.lpLogFont = &m_lf;
    if (lplfInitial != nullptr)
    {
        m_lf = *lplfInitial;
        m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
}

INT_PTR CFontDialog::DoModal()
{
    if (m_cf.hwndOwner == nullptr)
        m_cf.hwndOwner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    return CommonDialogHost::RunFont(m_cf, this);
}

void CFontDialog::GetCurrentFont(LOGFONTA* lplf) const
{
    if (lplf != nullptr)
        *lplf = m_lf;
}
