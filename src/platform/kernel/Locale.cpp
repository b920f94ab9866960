#include "platform/kernel/Locale.h"

#include "platform/kernel/LastError.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace
{
struct LocaleFacts
{
    const char* language; // ISO 639
    const char* country;  // ISO 3166, null: any country of the language
    LANGID id;
    const char* shortDate;
    const char* longDate;
    const char* time;
    const char* decimal;
    const char* thousand;
    const char* name;
};

// The first entry of a language without a country is that language's default.
constexpr LocaleFacts kLocales[] = {
    {"en", "US", 0x0409, "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", ".", ",", "English (United States)"},
    {"en", "GB", 0x0809, "dd/MM/yyyy", "dd MMMM yyyy", "HH:mm:ss", ".", ",", "English (United Kingdom)"},
    {"en", "CA", 0x1009, "yyyy-MM-dd", "MMMM d, yyyy", "h:mm:ss tt", ".", ",", "English (Canada)"},
    {"en", nullptr, 0x0409, "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt", ".", ",", "English"},
    {"de", "AT", 0x0C07, "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", ",", ".", "German (Austria)"},
    {"de", "CH", 0x0807, "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", ".", "'", "German (Switzerland)"},
    {"de", nullptr, 0x0407, "dd.MM.yyyy", "dddd, d. MMMM yyyy", "HH:mm:ss", ",", ".", "German (Germany)"},
    {"fr", "CA", 0x0C0C, "yyyy-MM-dd", "d MMMM yyyy", "HH:mm:ss", ",", " ", "French (Canada)"},
    {"fr", nullptr, 0x040C, "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", ",", " ", "French (France)"},
    {"es", "US", 0x540A, "M/d/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "h:mm:ss tt", ".", ",", "Spanish (United States)"},
    {"es", "MX", 0x080A, "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "HH:mm:ss", ".", ",", "Spanish (Mexico)"},
    {"es", nullptr, 0x0C0A, "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "H:mm:ss", ",", ".", "Spanish (Spain)"},
    {"it", nullptr, 0x0410, "dd/MM/yyyy", "dddd d MMMM yyyy", "HH:mm:ss", ",", ".", "Italian (Italy)"},
    {"nl", nullptr, 0x0413, "d-M-yyyy", "dddd d MMMM yyyy", "HH:mm:ss", ",", ".", "Dutch (Netherlands)"},
    {"pt", "BR", 0x0416, "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "HH:mm:ss", ",", ".", "Portuguese (Brazil)"},
    {"pt", nullptr, 0x0816, "dd/MM/yyyy", "dddd, d 'de' MMMM 'de' yyyy", "HH:mm:ss", ",", " ", "Portuguese (Portugal)"},
    {"ja", nullptr, 0x0411, "yyyy/MM/dd", "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", "H:mm:ss", ".", ",", "Japanese (Japan)"},
    {"zh", "TW", 0x0404, "yyyy/M/d", "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", "tt hh:mm:ss", ".", ",", "Chinese (Taiwan)"},
    {"zh", nullptr, 0x0804, "yyyy/M/d", "yyyy'\xE5\xB9\xB4'M'\xE6\x9C\x88'd'\xE6\x97\xA5'", "H:mm:ss", ".", ",", "Chinese (China)"},
    {"ru", nullptr, 0x0419, "dd.MM.yyyy", "d MMMM yyyy", "H:mm:ss", ",", " ", "Russian (Russia)"},
    {"pl", nullptr, 0x0415, "dd.MM.yyyy", "d MMMM yyyy", "HH:mm:ss", ",", " ", "Polish (Poland)"},
    {"cs", nullptr, 0x0405, "dd.MM.yyyy", "dddd d. MMMM yyyy", "H:mm:ss", ",", " ", "Czech (Czech Republic)"},
    {"sv", nullptr, 0x041D, "yyyy-MM-dd", "'den 'd MMMM yyyy", "HH:mm:ss", ",", " ", "Swedish (Sweden)"},
    {"da", nullptr, 0x0406, "dd-MM-yyyy", "d. MMMM yyyy", "HH:mm:ss", ",", ".", "Danish (Denmark)"},
    {"fi", nullptr, 0x040B, "d.M.yyyy", "d. MMMM'ta 'yyyy", "H:mm:ss", ",", " ", "Finnish (Finland)"},
    {"nb", nullptr, 0x0414, "dd.MM.yyyy", "d. MMMM yyyy", "HH:mm:ss", ",", " ", "Norwegian (Norway)"},
    {"hu", nullptr, 0x040E, "yyyy. MM. dd.", "yyyy. MMMM d.", "H:mm:ss", ",", " ", "Hungarian (Hungary)"},
    {"tr", nullptr, 0x041F, "d.MM.yyyy", "d MMMM yyyy dddd", "HH:mm:ss", ",", ".", "Turkish (Turkey)"},
    {"ko", nullptr, 0x0412, "yyyy-MM-dd", "yyyy'\xEB\x85\x84' M'\xEC\x9B\x94' d'\xEC\x9D\xBC' dddd", "tt h:mm:ss", ".", ",", "Korean (Korea)"},
    {"el", nullptr, 0x0408, "d/M/yyyy", "dddd, d MMMM yyyy", "h:mm:ss tt", ",", ".", "Greek (Greece)"},
};

struct UserLocale
{
    std::string posixName; // as the environment gave it, "" for none
    const LocaleFacts* facts = &kLocales[0];
    std::string country;   // from the name, upper case
};

std::string EnvLocale(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"})
        if (const char* v = name ? std::getenv(name) : nullptr; v && *v)
            return v;
    return {};
}

const LocaleFacts* FactsFor(const std::string& language, const std::string& country)
{
    const LocaleFacts* fallback = nullptr;
    for (const LocaleFacts& f : kLocales)
    {
        if (language != f.language)
            continue;
        if (f.country && country == f.country)
            return &f;
        if (!f.country && !fallback)
            fallback = &f;
    }
    return fallback;
}

const LocaleFacts* FactsFor(LANGID id)
{
    for (const LocaleFacts& f : kLocales)
        if (f.id == id)
            return &f;
    for (const LocaleFacts& f : kLocales)
        if (!f.country && PRIMARYLANGID(f.id) == PRIMARYLANGID(id))
            return &f;
    return nullptr;
}

UserLocale ReadUserLocale(const char* category)
{
    UserLocale u;
    u.posixName = EnvLocale(category);
    const std::string base = u.posixName.substr(0, u.posixName.find_first_of(".@"));
    const size_t sep = base.find('_');
    const std::string language = base.substr(0, sep);
    u.country = sep == std::string::npos ? std::string() : base.substr(sep + 1);
    if (language == "no" || language == "nn")
        u.facts = FactsFor("nb", u.country);
    else if (const LocaleFacts* f = FactsFor(language, u.country))
        u.facts = f;
    if (u.country.empty() && u.facts->country)
        u.country = u.facts->country;
    return u;
}

// The facts a call names: the user's for the default locales, else the table's entry.
bool ResolveLocale(LCID lcid, const char* category, UserLocale& out)
{
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0)
    {
        out = ReadUserLocale(category);
        return true;
    }
    const LocaleFacts* f = lcid == LOCALE_INVARIANT ? &kLocales[0] : FactsFor(LANGIDFROMLCID(lcid));
    if (!f)
        return false;
    out.facts = f;
    out.posixName = std::string(f->language) + "_" + (f->country ? f->country : "") + ".UTF-8";
    out.country = f->country ? f->country : "";
    return true;
}

int CopyOut(const std::string& value, LPSTR out, int cch)
{
    const int needed = static_cast<int>(value.size()) + 1;
    if (cch == 0)
        return needed;
    if (!out || cch < needed)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(out, value.c_str(), value.size() + 1);
    return needed;
}

constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// Day and month names of the locale from the system's data when installed, else English.
std::string NameOf(const UserLocale& u, bool day, bool abbreviated, int index)
{
    std::string fallback = day ? kDayNames[index] : kMonthNames[index];
    if (abbreviated)
        fallback = fallback.substr(0, 3);
    if (u.posixName.empty() || u.facts == &kLocales[0])
        return fallback;
    locale_t loc = newlocale(LC_TIME_MASK, u.posixName.c_str(), static_cast<locale_t>(nullptr));
    if (!loc)
        return fallback;
    nl_item item = day ? (abbreviated ? ABDAY_1 : DAY_1) + index : (abbreviated ? ABMON_1 : MON_1) + index;
    std::string name = nl_langinfo_l(item, loc);
    freelocale(loc);
    return name.empty() ? fallback : name;
}

void LocalNow(SYSTEMTIME& st)
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm parts{};
    localtime_r(&ts.tv_sec, &parts);
    st.wYear = static_cast<WORD>(parts.tm_year + 1900);
    st.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    st.wDay = static_cast<WORD>(parts.tm_mday);
    st.wHour = static_cast<WORD>(parts.tm_hour);
    st.wMinute = static_cast<WORD>(parts.tm_min);
    st.wSecond = static_cast<WORD>(parts.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

// The day of week of a date (the record's own field is not trusted, as the original does not).
int WeekDay(const SYSTEMTIME& st)
{
    int y = st.wYear, m = st.wMonth;
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3)
        y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + st.wDay) % 7;
}

std::string Number(int value, int digits)
{
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < digits)
        s.insert(s.begin(), '0');
    return s;
}

// Removes the parts of a time picture the flags leave out, with the separators before them.
std::string TrimTimePicture(std::string picture, DWORD flags)
{
    auto dropField = [&picture](char field) {
        for (size_t i = 0; i < picture.size(); ++i)
        {
            if (picture[i] == '\'')
            {
                i = picture.find('\'', i + 1);
                if (i == std::string::npos)
                    return;
                continue;
            }
            if (picture[i] != field)
                continue;
            size_t end = i;
            while (end < picture.size() && picture[end] == field)
                ++end;
            size_t begin = i;
            while (begin > 0 && std::strchr("hHmst'", picture[begin - 1]) == nullptr)
                --begin;
            picture.erase(begin, end - begin);
            i = begin > 0 ? begin - 1 : 0;
        }
    };
    if (flags & (TIME_NOSECONDS | TIME_NOMINUTESORSECONDS))
        dropField('s');
    if (flags & TIME_NOMINUTESORSECONDS)
        dropField('m');
    if (flags & TIME_NOTIMEMARKER)
        dropField('t');
    if (flags & TIME_FORCE24HOURFORMAT)
    {
        dropField('t');
        for (char& c : picture)
            if (c == 'h')
                c = 'H';
    }
    while (!picture.empty() && picture.front() == ' ')
        picture.erase(picture.begin());
    return picture;
}

std::string Expand(const std::string& picture, const SYSTEMTIME& st, const UserLocale& u, bool date)
{
    std::string out;
    for (size_t i = 0; i < picture.size();)
    {
        const char c = picture[i];
        if (c == '\'')
        {
            size_t j = i + 1;
            for (; j < picture.size(); ++j)
            {
                if (picture[j] == '\'' && j + 1 < picture.size() && picture[j + 1] == '\'')
                {
                    out += '\'';
                    ++j;
                    continue;
                }
                if (picture[j] == '\'')
                    break;
                out += picture[j];
            }
            i = j + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        const int n = static_cast<int>(run);
        bool field = true;
        if (date && c == 'd')
            out += n <= 2 ? Number(st.wDay, n) : NameOf(u, true, n == 3, WeekDay(st));
        else if (date && c == 'M')
            out += n <= 2 ? Number(st.wMonth, n) : NameOf(u, false, n == 3, (st.wMonth - 1) % 12);
        else if (date && c == 'y')
            out += n <= 2 ? Number(st.wYear % 100, n) : Number(st.wYear, 4);
        else if (date && c == 'g')
            out += "A.D.";
        else if (!date && c == 'h')
            out += Number(st.wHour % 12 == 0 ? 12 : st.wHour % 12, std::min(n, 2));
        else if (!date && c == 'H')
            out += Number(st.wHour, std::min(n, 2));
        else if (!date && c == 'm')
            out += Number(st.wMinute, std::min(n, 2));
        else if (!date && c == 's')
            out += Number(st.wSecond, std::min(n, 2));
        else if (!date && c == 't')
            out += n == 1 ? (st.wHour < 12 ? "A" : "P") : (st.wHour < 12 ? "AM" : "PM");
        else
            field = false;
        if (!field)
            out.append(run, c);
        i += run;
    }
    return out;
}
} // namespace

LANGID GetUserDefaultLangID() { return ReadUserLocale("LC_MESSAGES").facts->id; }

LCID GetUserDefaultLCID() { return MAKELCID(GetUserDefaultLangID(), 0); }

int GetLocaleInfoA(LCID Locale, LCTYPE LCType, LPSTR lpLCData, int cchData)
{
    UserLocale u;
    if (!ResolveLocale(Locale, "LC_MESSAGES", u))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string value;
    switch (LCType & ~LOCALE_NOUSEROVERRIDE)
    {
    case LOCALE_SLANGUAGE: value = u.facts->name; break;
    case LOCALE_IDEFAULTCODEPAGE:
    case LOCALE_IDEFAULTANSICODEPAGE: value = "65001"; break;
    case LOCALE_SDECIMAL: value = u.facts->decimal; break;
    case LOCALE_STHOUSAND: value = u.facts->thousand; break;
    case LOCALE_SSHORTDATE: value = u.facts->shortDate; break;
    case LOCALE_SLONGDATE: value = u.facts->longDate; break;
    case LOCALE_STIMEFORMAT: value = u.facts->time; break;
    case LOCALE_SISO639LANGNAME: value = u.facts->language; break;
    case LOCALE_SISO3166CTRYNAME: value = u.country.empty() ? "US" : u.country; break;
    default: SetLastError(ERROR_INVALID_FLAGS); return 0;
    }
    return CopyOut(value, lpLCData, cchData);
}

int GetDateFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCSTR lpFormat, LPSTR lpDateStr, int cchDate)
{
    UserLocale u;
    if (!ResolveLocale(Locale, "LC_TIME", u) || cchDate < 0 || (lpFormat && (dwFlags & (DATE_SHORTDATE | DATE_LONGDATE))))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME st{};
    if (lpDate)
        st = *lpDate;
    else
        LocalNow(st);
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > 31)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string picture = lpFormat ? lpFormat : (dwFlags & DATE_LONGDATE) ? u.facts->longDate : u.facts->shortDate;
    return CopyOut(Expand(picture, st, u, true), lpDateStr, cchDate);
}

int GetTimeFormatA(LCID Locale, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCSTR lpFormat, LPSTR lpTimeStr, int cchTime)
{
    UserLocale u;
    if (!ResolveLocale(Locale, "LC_TIME", u) || cchTime < 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    SYSTEMTIME st{};
    if (lpTime)
        st = *lpTime;
    else
        LocalNow(st);
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string picture = TrimTimePicture(lpFormat ? lpFormat : u.facts->time, dwFlags);
    return CopyOut(Expand(picture, st, u, false), lpTimeStr, cchTime);
}
