// Qt widgets inside the program's windows: QWinWidget is a Qt widget that lives in a window
// (its host widget is the Qt parent), sized and shown by its owner, and the parent for Qt
// dialogs and menus that belong above that window. The windows are Qt widgets already, so
// nothing is re-parented natively; keyboard focus moves to the Qt widget that is clicked, as
// Qt decides. Thread: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <QWidget>

class QWinWidget : public QWidget
{
public:
    // A null or message-only window gives a top-level widget.
    explicit QWinWidget(HWND parentWnd, QObject* parent = nullptr, Qt::WindowFlags flags = {});
    HWND parentWindow() const { return parentWnd_; }
    // Centres the widget over its window (the screen without one) and shows it.
    void showCentered();

private:
    HWND parentWnd_;
};
