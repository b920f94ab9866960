#include "platform/mfc/wnd/AfxWin.h"

LPCSTR AfxGetAppName()
{
    // The program's name from the string table (id 1).
    static const CString name(reinterpret_cast<LPCSTR>(1));
    return name;
}
