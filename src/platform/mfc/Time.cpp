#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Time.h"

namespace halmora::mfc::detail
{
// 100-ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochOffset = 116444736000000000LL;

__time64_t MakeLocalTime(int year, int month, int day, int hour, int min, int sec, int dst)
{
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        min < 0 || min > 59 || sec < 0 || sec > 59)
        AfxThrowInvalidArgException();
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = min;
    t.tm_sec = sec;
    t.tm_isdst = dst;
    time_t value = mktime(&t);
    if (value == static_cast<time_t>(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
        AfxThrowInvalidArgException();
    return value;
}

CString FormatTm(LPCSTR pszFormat, const struct tm& t)
{
    if (pszFormat == nullptr || *pszFormat == 0)
        return CString();
    char buffer[512];
    size_t n = strftime(buffer, sizeof buffer, pszFormat, &t);
    return CString(buffer, static_cast<int>(n));
}
} // namespace halmora::mfc::detail

using namespace halmora::mfc::detail;

CString CTimeSpan::Format(LPCSTR pszFormat) const
{
    CString out;
    if (pszFormat == nullptr)
        return out;
    for (const char* p = pszFormat; *p != 0; ++p)
    {
        if (*p != '%' || p[1] == 0)
        {
            out += *p;
            continue;
        }
        switch (*++p)
        {
        case 'D': out.AppendFormat("%I64d", static_cast<int64_t>(GetDays())); break;
        case 'H': out.AppendFormat("%02ld", GetHours()); break;
        case 'M': out.AppendFormat("%02ld", GetMinutes()); break;
        case 'S': out.AppendFormat("%02ld", GetSeconds()); break;
        case '%': out += '%'; break;
        default: out += '%'; out += *p; break;
        }
    }
    return out;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
    : m_time(MakeLocalTime(nYear, nMonth, nDay, nHour, nMin, nSec, nDST))
{
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : m_time(MakeLocalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST))
{
}

CTime::CTime(const FILETIME& ft, int)
{
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    if (ticks < 0)
        AfxThrowInvalidArgException();
    m_time = (ticks - kFileTimeEpochOffset) / 10000000;
}

CTime CTime::GetCurrentTime()
{
    return CTime(_time64(nullptr));
}

BOOL CTime::IsValidFILETIME(const FILETIME& ft)
{
    return static_cast<int32_t>(ft.dwHighDateTime) >= 0;
}

struct tm CTime::Local() const
{
    struct tm t = {};
    time_t value = static_cast<time_t>(m_time);
    if (localtime_r(&value, &t) == nullptr)
        AfxThrowInvalidArgException();
    return t;
}

int CTime::GetYear() const { return Local().tm_year + 1900; }
int CTime::GetMonth() const { return Local().tm_mon + 1; }
int CTime::GetDay() const { return Local().tm_mday; }
int CTime::GetHour() const { return Local().tm_hour; }
int CTime::GetMinute() const { return Local().tm_min; }
int CTime::GetSecond() const { return Local().tm_sec; }
int CTime::GetDayOfWeek() const { return Local().tm_wday + 1; }

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    time_t value = static_cast<time_t>(m_time);
    return ptm != nullptr ? localtime_r(&value, ptm) : nullptr;
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    time_t value = static_cast<time_t>(m_time);
    return ptm != nullptr ? gmtime_r(&value, ptm) : nullptr;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t = {};
    if (GetLocalTm(&t) == nullptr || t.tm_year + 1900 < 1601 || t.tm_year + 1900 > 30827)
        return false;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return true;
}

CString CTime::Format(LPCSTR pszFormat) const
{
    return FormatTm(pszFormat, Local());
}

CString CTime::FormatGmt(LPCSTR pszFormat) const
{
    struct tm t = {};
    if (GetGmtTm(&t) == nullptr)
        AfxThrowInvalidArgException();
    return FormatTm(pszFormat, t);
}
