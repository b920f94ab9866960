// The date and time picker: a hosted QDateTimeEdit whose keys and mouse pass through the
// window procedure first, as an edit control's do.
#include "platform/controls/DateTime.h"

#include "platform/controls/CommonInternal.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/EditBox.h"
#include "platform/win/WinInput.h"
#include "platform/win/WindowSurface.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>

namespace halmora::controls::detail
{
namespace datetime_impl
{
struct DateTimeState final : ControlState
{
    QPointer<QDateTimeEdit> field;
    QPointer<QCheckBox> none; // DTS_SHOWNONE
    EditInputFilter* filter = nullptr;
    bool quiet = false; // changes by message are not told
    COLORREF mcColors[6] = {};
    HFONT mcFont = nullptr;
    ~DateTimeState() override
    {
        delete field.data();
        delete none.data();
    }
};

class PopupWatcher final : public QObject
{
public:
    explicit PopupWatcher(HWND owner, QObject* parent) : QObject(parent), owner_(owner) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            NotifyParent(owner_, DTN_DROPDOWN, nullptr);
        else if (event->type() == QEvent::Hide)
            NotifyParent(owner_, DTN_CLOSEUP, nullptr);
        return false;
    }

private:
    HWND owner_;
};

DateTimeState* Dt(HWND hwnd) { return StateOf<DateTimeState>(hwnd); }

QDateTime FromSystem(const SYSTEMTIME& st)
{
    return QDateTime(QDate(st.wYear, st.wMonth, st.wDay), QTime(st.wHour, st.wMinute, st.wSecond, st.wMilliseconds));
}

SYSTEMTIME ToSystem(const QDateTime& t)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(t.date().year());
    st.wMonth = static_cast<WORD>(t.date().month());
    st.wDayOfWeek = static_cast<WORD>(t.date().dayOfWeek() % 7);
    st.wDay = static_cast<WORD>(t.date().day());
    st.wHour = static_cast<WORD>(t.time().hour());
    st.wMinute = static_cast<WORD>(t.time().minute());
    st.wSecond = static_cast<WORD>(t.time().second());
    st.wMilliseconds = static_cast<WORD>(t.time().msec());
    return st;
}

// A Windows date-time picture as Qt's: the same letters but for the AM/PM marker.
QString QtFormat(const std::string& picture)
{
    QString out;
    for (size_t i = 0; i < picture.size(); ++i)
    {
        const char c = picture[i];
        if (c == '\'')
        {
            const size_t end = picture.find('\'', i + 1);
            out += QString::fromStdString(picture.substr(i, (end == std::string::npos ? picture.size() : end + 1) - i));
            i = end == std::string::npos ? picture.size() : end;
            continue;
        }
        if (c == 't')
        {
            size_t n = 1;
            while (i + n < picture.size() && picture[i + n] == 't')
                ++n;
            out += n >= 2 ? QStringLiteral("AP") : QStringLiteral("A");
            i += n - 1;
            continue;
        }
        out += QLatin1Char(c);
    }
    return out;
}

QString StyleFormat(DWORD style)
{
    const QLocale locale;
    if ((style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT)
        return locale.timeFormat(QLocale::ShortFormat).contains(QLatin1Char('s')) ? locale.timeFormat(QLocale::ShortFormat)
                                                                                    : locale.timeFormat(QLocale::LongFormat);
    if ((style & DTS_SHORTDATECENTURYFORMAT) == DTS_SHORTDATECENTURYFORMAT)
    {
        QString f = locale.dateFormat(QLocale::ShortFormat);
        if (!f.contains(QStringLiteral("yyyy")))
            f.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
        return f;
    }
    if (style & DTS_LONGDATEFORMAT)
        return locale.dateFormat(QLocale::LongFormat);
    return locale.dateFormat(QLocale::ShortFormat);
}

void Layout(HWND hwnd, DateTimeState* s)
{
    RECT c;
    GetClientRect(hwnd, &c);
    int x = 0;
    if (s->none)
    {
        const int side = c.bottom;
        s->none->setGeometry(Scaled(2), 0, side, side);
        x = side + Scaled(2);
    }
    if (s->field)
        s->field->setGeometry(x, 0, std::max<LONG>(1, c.right - x), c.bottom);
}

void TellChange(HWND hwnd, DateTimeState* s)
{
    if (s->quiet)
        return;
    NMDATETIMECHANGE nm{};
    const bool none = s->none && !s->none->isChecked();
    nm.dwFlags = none ? static_cast<DWORD>(GDT_NONE) : static_cast<DWORD>(GDT_VALID);
    if (!none && s->field)
        nm.st = ToSystem(s->field->dateTime());
    NotifyParent(hwnd, DTN_DATETIMECHANGE, &nm.nmhdr);
}

void MakeField(HWND hwnd, DateTimeState* s)
{
    QWidget* host = halmora::win::HostWidget(hwnd);
    if (!host)
        return;
    const DWORD style = StyleOf(hwnd);
    auto* field = new QDateTimeEdit(QDateTime::currentDateTime(), host);
    field->setDisplayFormat(StyleFormat(style));
    field->setFocusPolicy(Qt::NoFocus);
    field->setContextMenuPolicy(Qt::NoContextMenu);
    field->setAlignment((style & DTS_RIGHTALIGN) ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    const bool time = (style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT;
    field->setCalendarPopup(!(style & DTS_UPDOWN) && !time);
    field->setMinimumDateTime(QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
    field->setMaximumDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
    s->field = field;
    s->filter = new EditInputFilter(hwnd, field);
    field->installEventFilter(s->filter);
    for (QWidget* child : field->findChildren<QWidget*>())
        child->installEventFilter(s->filter);
    if (field->calendarPopup() && field->calendarWidget())
        field->calendarWidget()->window()->installEventFilter(new PopupWatcher(hwnd, field));
    QObject::connect(field, &QDateTimeEdit::dateTimeChanged, field, [hwnd] {
        if (DateTimeState* st = Dt(hwnd))
            TellChange(hwnd, st);
    });
    if (style & DTS_SHOWNONE)
    {
        auto* box = new QCheckBox(host);
        box->setFocusPolicy(Qt::NoFocus);
        box->setChecked(true);
        box->installEventFilter(s->filter);
        s->none = box;
        QObject::connect(box, &QCheckBox::toggled, box, [hwnd](bool on) {
            if (DateTimeState* st = Dt(hwnd))
            {
                if (st->field)
                    st->field->setEnabled(on);
                TellChange(hwnd, st);
            }
        });
        box->show();
    }
    Layout(hwnd, s);
    field->show();
}

// The keys the field takes from WM_KEYDOWN: those of an edit, Backspace (which an edit gets as
// WM_CHAR) and F4, which opens the calendar.
int QtKey(WPARAM vk)
{
    if (vk == static_cast<WPARAM>(VK_BACK))
        return Qt::Key_Backspace;
    if (vk == static_cast<WPARAM>(VK_F1 + 3))
        return Qt::Key_F4;
    return NavigationKey(vk);
}

void ReplayTo(DateTimeState* s, QObject* target, QEvent* event)
{
    if (!s->filter || !target)
        return;
    s->filter->replaying = true;
    QApplication::sendEvent(target, event);
    if (s->filter)
        s->filter->replaying = false;
}

// Keys go to the field itself, which steps sections and passes text on to its line.
QWidget* KeyTarget(DateTimeState* s) { return s->field.data(); }

void ReplayMouse(HWND hwnd, DateTimeState* s, UINT msg, WPARAM wParam, LPARAM lParam)
{
    QWidget* host = halmora::win::HostWidget(hwnd);
    if (!host)
        return;
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(hwnd, &pt);
    const QPoint global(pt.x, pt.y);
    QWidget* target = host->childAt(host->mapFromGlobal(global));
    if (!target)
        return;
    QEvent::Type type = QEvent::MouseMove;
    Qt::MouseButton button = Qt::NoButton;
    switch (msg)
    {
    case WM_LBUTTONDOWN: type = QEvent::MouseButtonPress; button = Qt::LeftButton; break;
    case WM_LBUTTONDBLCLK: type = QEvent::MouseButtonDblClick; button = Qt::LeftButton; break;
    case WM_LBUTTONUP: type = QEvent::MouseButtonRelease; button = Qt::LeftButton; break;
    default: break;
    }
    const Qt::MouseButtons buttons = (wParam & MK_LBUTTON) ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent event(type, target->mapFromGlobal(global), global, button, buttons, HeldModifiers());
    ReplayTo(s, target, &event);
}
} // namespace datetime_impl

LRESULT DateTimeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    using namespace datetime_impl;
    DateTimeState* s = EnsureState<DateTimeState>(hwnd, msg);
    LRESULT result = 0;
    if (HandleFontMessage(hwnd, msg, wParam, lParam, &result))
    {
        if (msg == WM_SETFONT && s->field)
            s->field->setFont(halmora::gdi::FontToQFont(FontOf(hwnd)));
        return result;
    }
    switch (msg)
    {
    case WM_CREATE:
        MakeField(hwnd, s);
        if (s->field)
            s->field->setFont(halmora::gdi::FontToQFont(FontOf(hwnd)));
        return 0;
    case WM_NCDESTROY: ForgetState(hwnd); break;
    case WM_SIZE: Layout(hwnd, s); return 0;
    case WM_ENABLE:
        if (s->field)
            s->field->setEnabled(wParam != 0 && (!s->none || s->none->isChecked()));
        if (s->none)
            s->none->setEnabled(wParam != 0);
        return 0;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        if (s->field)
            s->field->setFocus(Qt::OtherFocusReason);
        NotifyParent(hwnd, NM_SETFOCUS, nullptr);
        return 0;
    case WM_KILLFOCUS:
        if (s->field)
            s->field->clearFocus();
        NotifyParent(hwnd, NM_KILLFOCUS, nullptr);
        return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (const int key = QtKey(wParam))
        {
            QKeyEvent event(msg == WM_KEYDOWN ? QEvent::KeyPress : QEvent::KeyRelease, key, HeldModifiers());
            ReplayTo(s, KeyTarget(s), &event);
        }
        return 0;
    case WM_CHAR:
    {
        if (wParam < 0x20)
            return 0;
        const char32_t ch = static_cast<char32_t>(wParam);
        const QString text = QString::fromUcs4(&ch, 1);
        const int key = text.size() == 1 && text[0].unicode() < 0x80 ? text[0].toUpper().unicode() : Qt::Key_unknown;
        QKeyEvent event(QEvent::KeyPress, key, HeldModifiers(), text);
        ReplayTo(s, KeyTarget(s), &event);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd)
            SetFocus(hwnd);
        ReplayMouse(hwnd, s, msg, wParam, lParam);
        return 0;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: ReplayMouse(hwnd, s, msg, wParam, lParam); return 0;
    case DTM_GETSYSTEMTIME:
    {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out || !s->field)
            return GDT_ERROR;
        if (s->none && !s->none->isChecked())
            return GDT_NONE;
        *out = ToSystem(s->field->dateTime());
        return GDT_VALID;
    }
    case DTM_SETSYSTEMTIME:
    {
        if (!s->field)
            return FALSE;
        s->quiet = true;
        if (static_cast<LRESULT>(wParam) == GDT_NONE)
        {
            if (!s->none)
            {
                s->quiet = false;
                return FALSE;
            }
            s->none->setChecked(false);
        }
        else
        {
            const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
            const QDateTime t = in ? FromSystem(*in) : QDateTime();
            if (!t.isValid())
            {
                s->quiet = false;
                return FALSE;
            }
            if (s->none)
                s->none->setChecked(true);
            s->field->setDateTime(t);
        }
        s->quiet = false;
        return TRUE;
    }
    case DTM_GETRANGE:
    {
        auto* out = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (!out || !s->field)
            return 0;
        out[0] = ToSystem(s->field->minimumDateTime());
        out[1] = ToSystem(s->field->maximumDateTime());
        return GDTR_MIN | GDTR_MAX;
    }
    case DTM_SETRANGE:
    {
        const auto* in = reinterpret_cast<const SYSTEMTIME*>(lParam);
        if (!in || !s->field)
            return FALSE;
        s->quiet = true;
        s->field->setMinimumDateTime((wParam & GDTR_MIN) ? FromSystem(in[0]) : QDateTime(QDate(1601, 1, 1), QTime(0, 0)));
        s->field->setMaximumDateTime((wParam & GDTR_MAX) ? FromSystem(in[1]) : QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59)));
        s->quiet = false;
        return TRUE;
    }
    case DTM_SETFORMATA:
        if (s->field)
            s->field->setDisplayFormat(lParam ? QtFormat(reinterpret_cast<LPCSTR>(lParam)) : StyleFormat(StyleOf(hwnd)));
        return TRUE;
    case DTM_SETMCCOLOR:
        if (wParam < 6)
        {
            const COLORREF old = s->mcColors[wParam];
            s->mcColors[wParam] = static_cast<COLORREF>(lParam);
            return static_cast<LRESULT>(old);
        }
        return -1;
    case DTM_GETMCCOLOR: return wParam < 6 ? static_cast<LRESULT>(s->mcColors[wParam]) : -1;
    case DTM_GETMONTHCAL: return 0;
    case DTM_SETMCFONT: s->mcFont = reinterpret_cast<HFONT>(wParam); return 0;
    case DTM_GETMCFONT: return reinterpret_cast<LRESULT>(s->mcFont);
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}
} // namespace halmora::controls::detail
