// Small operations on dialog items and texts that the skinned dialog, the control classes and
// program dialogs share. Each checks its windows and arguments and does nothing (false, 0) when
// one is missing or invalid. User-interface thread.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The first id from the library's first candidate id on that no child of the parent uses,
// counting up to 0xE000 at most; 0 for no parent.
uint32_t GetFreeDlgCtrlId(HWND parent);
// Enable or disable, or show with the command, every existing item of the list (missing ones
// are skipped).
void EnableDlgItems(HWND dialog, bool enable, std::initializer_list<int> ids);
void ShowDlgItems(HWND dialog, int showCommand, std::initializer_list<int> ids);
bool SetDlgItemTextChecked(HWND window, int id, const char* text);
// A skinned combo box is shown through its own show operation, any other window directly.
bool ShowWindowChecked(HWND window, int showCommand);
// The item's window rectangle in the parent's client coordinates.
bool GetDlgItemRect(HWND window, int id, RECT* out);
// Grows a client rectangle to the window rectangle for the window's styles and menu.
bool AdjustRectForWindow(HWND window, RECT* rect);

// The first of the longest tokens of the text split at any of the delimiters ("" for none).
std::string GetLongestToken(const char* text, const char* delimiters);
// The n-th field (from 1) of the text split at the separator; a text without the separator has
// no field. The field is written terminated into `out` (cut to outSize - 1 characters).
bool GetNthField(const char* text, char* out, size_t outSize, const char* separator, int n);
bool GetNthFieldInt(const char* text, int32_t* out, const char* separator, int n);
// `width` fill characters with the decimal value written right-aligned into them when it fits;
// only the fill characters when it does not.
std::string PaddedNumber(char fill, int width, int32_t value);

class CWnd;

// A debugging aid of skin designers: with the control classes' shared switch on, text that does
// not fit its rectangle gets the rectangle filled red with a white inside (nothing is drawn
// otherwise); a control on a skinned dialog would also get its name written into it.
void MarkTextOverflow(HDC dc, const RECT& rect, const char* text, UINT format, CWnd* control);
