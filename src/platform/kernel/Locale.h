// The user's language, national date and time formats and locale facts.
//
// The user's locale is the POSIX one (LC_ALL, else LC_TIME for dates and times, else LANG):
// "de_DE.UTF-8" is German (Germany), 0x0407. Formats per language follow the conventions of
// that language; day and month names come from the system's locale data when it is
// installed and are English otherwise. Text is UTF-8. Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <clocale> // setlocale, LC_COLLATE, LC_CTYPE for the run-time library's locale

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_INVARIANT = 0x007F;

constexpr WORD LANG_NEUTRAL = 0x00;
constexpr WORD LANG_ENGLISH = 0x09;
constexpr WORD LANG_GERMAN = 0x07;
constexpr WORD SUBLANG_DEFAULT = 0x01;
constexpr WORD SUBLANG_ENGLISH_US = 0x01;
constexpr LANGID MAKELANGID(WORD primary, WORD sub) { return static_cast<LANGID>((sub << 10) | primary); }
constexpr WORD PRIMARYLANGID(LANGID id) { return static_cast<WORD>(id & 0x3FF); }
constexpr WORD SUBLANGID(LANGID id) { return static_cast<WORD>(id >> 10); }
constexpr LCID MAKELCID(LANGID id, WORD sort) { return (static_cast<DWORD>(sort) << 16) | id; }
constexpr LANGID LANGIDFROMLCID(LCID id) { return static_cast<LANGID>(id & 0xFFFF); }

// The user's language; 0x0409 (English, United States) for the "C" and "POSIX" locales.
LANGID GetUserDefaultLangID();
LCID GetUserDefaultLCID();

using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
// The value as text. Code pages are "65001": the program's narrow text is UTF-8. Returns the
// characters written with the terminator, the size needed when cchData is 0; 0 with
// ERROR_INSUFFICIENT_BUFFER or ERROR_INVALID_FLAGS (an LCTYPE not listed above).
int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData);
inline int GetLocaleInfo(LCID l, LCTYPE t, LPSTR d, int n) { return GetLocaleInfoA(l, t, d, n); }

constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;
// lpDate/lpTime null: now (local time). lpFormat null: the locale's format (short date unless
// DATE_LONGDATE); else a picture of d dd ddd dddd M MM MMM MMMM y yy yyyy (dates) or h hh H HH
// m mm s ss t tt (times) with literal text in single quotes. Results as GetLocaleInfoA.
int GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr, int cchDate);
int GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr, int cchTime);
inline int GetDateFormat(LCID l, DWORD f, const SYSTEMTIME* d, LPCSTR p, LPSTR o, int n) { return GetDateFormatA(l, f, d, p, o, n); }
inline int GetTimeFormat(LCID l, DWORD f, const SYSTEMTIME* t, LPCSTR p, LPSTR o, int n) { return GetTimeFormatA(l, f, t, p, o, n); }
