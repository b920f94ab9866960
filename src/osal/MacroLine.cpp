#include "osal/MacroLine.h"

MacroItem::~MacroItem()
{
    delete mi_Text;
    mi_Text = nullptr;
}

void MacroItem::SetText(const char* text)
{
    delete mi_Text;
    mi_Text = text ? new CString(text) : nullptr;
}

MacroItemShare::MacroItemShare(const MacroItem& item)
    : mi_Kind(item.mi_Kind), mi_Value(item.mi_Value), mi_Number1(item.mi_Number1), mi_Number2(item.mi_Number2),
      mi_Flags(item.mi_Flags), mi_CommandList(item.mi_CommandList), mi_Text(item.mi_Text)
{
}
