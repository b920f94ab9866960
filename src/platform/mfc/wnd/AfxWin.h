// The class library's window classes in one include: command targets and message maps,
// CWnd and its message entries, menus and the drawing classes. A file with a message map
// includes this one.
#pragma once

#include "platform/controls/Button.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/OwnerDraw.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/wnd/CmdTarget.h"
#include "platform/mfc/wnd/GdiClasses.h"
#include "platform/mfc/wnd/Menu.h"
#include "platform/mfc/wnd/Wnd.h"
#include "platform/mfc/wnd/Controls.h"
#include "platform/mfc/wnd/DataExchange.h"
#include "platform/mfc/wnd/Dialog.h"
#include "platform/mfc/wnd/PropertySheet.h"
#include "platform/mfc/wnd/CommonDialogs.h"
#include "platform/mfc/wnd/DialogTemplate.h"
#include "platform/mfc/wnd/DocView.h"
#include "platform/mfc/wnd/FormView.h"
#include "platform/mfc/wnd/Splitter.h"
#include "platform/mfc/wnd/Frame.h"
#include "platform/mfc/wnd/WinApp.h"
#include "platform/mfc/wnd/WndMessages.h"
#include "platform/msg/MessageQueue.h"

// The application's name: the application object's, else the program's name from the string
// table.
LPCSTR AfxGetAppName();
