// Scripted answers for modal loops.
#include "platform/testing/ModalScript.h"

#include "platform/controls/Dialogs.h"
#include "platform/controls/MessageBox.h"
#include "platform/controls/ModalHook.h"
#include "platform/menus/Menus.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WindowSurface.h"

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>

namespace halmora::testing
{
struct ModalScript::Step
{
    enum Kind
    {
        DialogStep,
        MessageBoxStep,
        MenuChooseStep,
        MenuCancelStep,
        KeysStep,
        FileDialogStep,
        ColorDialogStep,
        FontDialogStep
    } kind;
    std::string match;
    std::function<void(HWND)> act;
    int press = 0;
    UINT command = 0;
    std::vector<Qt::Key> keys;
    COLORREF colour = CLR_INVALID;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
};

namespace
{
std::string ClassName(HWND hwnd)
{
    char name[64] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string TextOf(HWND hwnd)
{
    char text[1024] = {};
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

bool IsMessageBox(HWND dialog) { return GetDlgItem(dialog, kMessageBoxTextId) != nullptr; }

// The Qt dialog a common dialog's frame hosts, of the kind asked.
template <class Dialog> Dialog* HostedDialog(HWND window)
{
    QWidget* host = halmora::win::HostWidget(window);
    return host != nullptr ? host->findChild<Dialog*>() : nullptr;
}

// What a common dialog is, for Seen(); empty for any other window.
std::string CommonDialogKind(HWND window)
{
    if (HostedDialog<QFileDialog>(window) != nullptr)
        return "file dialog " + TextOf(window);
    if (HostedDialog<QColorDialog>(window) != nullptr)
        return "colour dialog";
    if (HostedDialog<QFontDialog>(window) != nullptr)
        return "font dialog";
    return {};
}

// Where a command lies in a menu: the positions from this menu down to its item.
bool PathTo(HMENU menu, UINT command, std::vector<int>* path)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
    {
        if (HMENU sub = GetSubMenu(menu, i))
        {
            path->push_back(i);
            if (PathTo(sub, command, path))
                return true;
            path->pop_back();
        }
        else if (GetMenuItemID(menu, i) == command)
        {
            path->push_back(i);
            return true;
        }
    }
    return false;
}

void ClickMenuItem(HWND popup, HMENU menu, int position)
{
    RECT r{};
    if (!GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &r))
    {
        ADD_FAILURE() << "menu item " << position << " is not shown";
        return;
    }
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ScreenToClient(popup, &p);
    Click(popup, p);
}

HWND FocusTarget(HWND window)
{
    HWND focus = GetFocus();
    return focus ? focus : window;
}
} // namespace

ModalScript::ModalScript()
{
    previous_ = halmora::controls::SetModalIdleHook([this](HWND window) { OnIdle(window); });
}

ModalScript::~ModalScript()
{
    halmora::controls::SetModalIdleHook(previous_);
    if (!steps_.empty())
        ADD_FAILURE() << steps_.size() << " scripted modal step(s) never came";
    for (Step* s : steps_)
        delete s;
}

ModalScript& ModalScript::Dialog(std::string dialog, std::function<void(HWND)> act, int pressId)
{
    steps_.push_back(new Step{Step::DialogStep, std::move(dialog), std::move(act), pressId, 0, {}});
    return *this;
}

ModalScript& ModalScript::MessageBox(std::string textPart, int button, std::function<void(HWND)> act)
{
    steps_.push_back(new Step{Step::MessageBoxStep, std::move(textPart), std::move(act), button, 0, {}});
    return *this;
}

ModalScript& ModalScript::MenuChoose(UINT command)
{
    steps_.push_back(new Step{Step::MenuChooseStep, {}, nullptr, 0, command, {}});
    return *this;
}

ModalScript& ModalScript::MenuCancel()
{
    steps_.push_back(new Step{Step::MenuCancelStep, {}, nullptr, 0, 0, {}});
    return *this;
}

ModalScript& ModalScript::FileDialog(std::string name, std::function<void(HWND)> act)
{
    steps_.push_back(new Step{Step::FileDialogStep, std::move(name), std::move(act), 0, 0, {}});
    return *this;
}

ModalScript& ModalScript::ColorDialog(COLORREF colour)
{
    auto* step = new Step{Step::ColorDialogStep, {}, nullptr, 0, 0, {}};
    step->colour = colour;
    steps_.push_back(step);
    return *this;
}

ModalScript& ModalScript::FontDialog(std::string face, int pointSize, bool bold, bool italic)
{
    auto* step = new Step{Step::FontDialogStep, std::move(face), nullptr, 0, 0, {}};
    step->pointSize = pointSize;
    step->bold = bold;
    step->italic = italic;
    steps_.push_back(step);
    return *this;
}

ModalScript& ModalScript::Keys(std::initializer_list<Qt::Key> keys)
{
    steps_.push_back(new Step{Step::KeysStep, {}, nullptr, 0, 0, std::vector<Qt::Key>(keys)});
    return *this;
}

void ModalScript::OnIdle(HWND window)
{
    if (!IsWindow(window))
        return;
    const bool menu = ClassName(window) == "#32768";
    const std::string common = menu ? std::string() : CommonDialogKind(window);
    const std::string what = menu                 ? "menu"
                             : !common.empty()    ? common
                             : IsMessageBox(window) ? "message box: " + TextOf(GetDlgItem(window, kMessageBoxTextId))
                                                    : "dialog " + halmora::controls::DialogTemplateName(window);
    if (seen_.empty() || seen_.back() != what)
        seen_.push_back(what);
    if (steps_.empty())
    {
        ADD_FAILURE() << "unexpected modal: " << what;
        if (menu)
            PressKeys(window, {Qt::Key_Escape});
        else if (!common.empty())
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        else
            EndDialog(window, IDCANCEL);
        return;
    }
    // The step leaves the queue while it runs: what it opens (a message box from a button it
    // clicks) is answered by the next step, inside it.
    Step* step = steps_.front();
    steps_.pop_front();
    if (Run(*step, window))
        delete step;
    else
        steps_.push_front(step);
    // The input a step made reaches the queue before the loop waits again (the queue itself
    // stays the loop's), so the next idle turn comes after it has been handled.
    QCoreApplication::processEvents();
}

// Carries out a step; false while it needs more turns (a sub-menu opening).
bool ModalScript::Run(Step& step, HWND window)
{
    const bool menu = ClassName(window) == "#32768";
    switch (step.kind)
    {
    case Step::KeysStep:
        for (Qt::Key key : step.keys)
            PressKeys(window, {key});
        return true;
    case Step::MenuCancelStep:
        if (!menu)
            break;
        PressKeys(window, {Qt::Key_Escape});
        return true;
    case Step::MenuChooseStep:
    {
        if (!menu)
            break;
        HMENU shown = halmora::menus::MenuOfPopup(window);
        std::vector<int> path;
        if (!shown || !PathTo(shown, step.command, &path))
        {
            ADD_FAILURE() << "the open menu has no command " << step.command;
            PressKeys(window, {Qt::Key_Escape});
            return true;
        }
        ClickMenuItem(window, shown, path.front());
        // A sub-menu opens: the next turn clicks on in it.
        return path.size() == 1;
    }
    case Step::MessageBoxStep:
    {
        if (menu || !IsMessageBox(window))
            break;
        const std::string text = TextOf(GetDlgItem(window, kMessageBoxTextId));
        if (text.find(step.match) == std::string::npos)
            break;
        if (step.act)
            step.act(window);
        if (!IsWindow(window))
            return true; // what the act did ended the box
        if (!GetDlgItem(window, step.press))
        {
            ADD_FAILURE() << "the message box has no button " << step.press;
            EndDialog(window, IDCANCEL);
            return true;
        }
        ClickControl(window, step.press);
        return true;
    }
    // Common dialogs get their OK or Cancel posted: the loop wakes for it, and what it opens
    // (a question) comes at the next idle turn.
    case Step::FileDialogStep:
    {
        QFileDialog* files = menu ? nullptr : HostedDialog<QFileDialog>(window);
        if (files == nullptr)
            break;
        if (step.act)
            step.act(window);
        if (!IsWindow(window))
            return true;
        if (step.match.empty())
        {
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        auto* edit = files->findChild<QLineEdit*>("fileNameEdit");
        if (edit == nullptr)
        {
            ADD_FAILURE() << "the file dialog has no name field";
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        edit->setText(QString::fromStdString(step.match));
        PostMessageA(window, WM_COMMAND, IDOK, 0);
        return true;
    }
    case Step::ColorDialogStep:
    {
        QColorDialog* colours = menu ? nullptr : HostedDialog<QColorDialog>(window);
        if (colours == nullptr)
            break;
        if (step.colour != CLR_INVALID)
            colours->setCurrentColor(QColor(GetRValue(step.colour), GetGValue(step.colour), GetBValue(step.colour)));
        PostMessageA(window, WM_COMMAND, step.colour != CLR_INVALID ? IDOK : IDCANCEL, 0);
        return true;
    }
    case Step::FontDialogStep:
    {
        QFontDialog* fonts = menu ? nullptr : HostedDialog<QFontDialog>(window);
        if (fonts == nullptr)
            break;
        if (!step.match.empty())
        {
            QFont font(QString::fromStdString(step.match), step.pointSize, step.bold ? QFont::Bold : QFont::Normal, step.italic);
            fonts->setCurrentFont(font);
        }
        PostMessageA(window, WM_COMMAND, step.match.empty() ? IDCANCEL : IDOK, 0);
        return true;
    }
    case Step::DialogStep:
    {
        if (menu || IsMessageBox(window) || !CommonDialogKind(window).empty())
            break;
        const std::string name = halmora::controls::DialogTemplateName(window);
        if (name != step.match && TextOf(window).find(step.match) == std::string::npos)
            break;
        if (step.act)
            step.act(window);
        if (step.press && IsWindow(window))
            ClickControl(window, step.press);
        return true;
    }
    }
    ADD_FAILURE() << "expected another modal step than what came up";
    if (menu)
        PressKeys(window, {Qt::Key_Escape});
    else if (!CommonDialogKind(window).empty())
        PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    else
        EndDialog(window, IDCANCEL);
    return true;
}

void PressKeys(HWND hwnd, std::initializer_list<Qt::Key> keys, Qt::KeyboardModifiers modifiers)
{
    for (Qt::Key key : keys)
        KeyPress(FocusTarget(hwnd), key, modifiers);
}

void TypeText(HWND hwnd, const QString& text)
{
    for (QChar ch : text)
    {
        const Qt::Key key = ch.isLetterOrNumber() ? static_cast<Qt::Key>(ch.toUpper().unicode()) : Qt::Key_unknown;
        KeyPress(FocusTarget(hwnd), key, ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier, QString(ch));
    }
}

HWND FileDialogChild(HWND frame)
{
    for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassName(child) != "HalmoraCommonDialogPart")
            return child;
    return nullptr;
}

void ClickControl(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
    {
        ADD_FAILURE() << "no control " << id;
        return;
    }
    RECT r{};
    GetClientRect(control, &r);
    Click(control, POINT{r.right / 2, r.bottom / 2});
}
} // namespace halmora::testing
