#include "osal/LogWriter.h"

#include "osal/PathUtils.h"
#include "osal/ProductInfo.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "osal/YqMultiByte.h"
#include "platform/base/Utf.h"
#include "platform/base/WinFormat.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace
{
constexpr const char* kLogWriterRule = "----------------------------------------------------------------------";
constexpr uint32_t kLogTraceSize = 0x40000;
constexpr uint32_t kLogTraceLimit = 0x3ffff;
constexpr size_t kLogTraceLineMax = 1023;
// Spins a writer may wait for the buffer before it drops its line.
constexpr int kLogTraceSpins = 20000;

SYSTEMTIME LogWriterLocalNow()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
    return st;
}

bool LogWriterAppend(const std::string& path, const char* data, size_t n)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    while (n > 0)
    {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0)
        {
            ok = false;
            break;
        }
        data += w;
        n -= static_cast<size_t>(w);
    }
    ::close(fd);
    return ok;
}

// The trace: two buffers in static memory, so no trace line ever allocates. Writers append
// to the active one; a flush makes the other one active (a pointer swap under the lock) and
// writes the old one out with no lock held.
struct LogTraceState
{
    char buffers[2][kLogTraceSize];
    uint32_t used[2] = {0, 0};
    int active = 0;
    std::atomic<bool> runHeaderWritten{false};
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    // Local time is the real-time clock plus this offset, so that a trace line never calls
    // into the time-zone code (which locks). Refreshed on every flush.
    std::atomic<int64_t> utcOffset{0};
    std::atomic<bool> offsetKnown{false};
};
LogTraceState g_trace;

void TraceRefreshOffset()
{
    const time_t now = time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    g_trace.utcOffset.store(tm.tm_gmtoff, std::memory_order_relaxed);
    g_trace.offsetKnown.store(true, std::memory_order_release);
}

bool TraceTryLock()
{
    for (int i = 0; i < kLogTraceSpins; ++i)
        if (!g_trace.lock.test_and_set(std::memory_order_acquire)) return true;
    return false;
}

void TraceUnlock() { g_trace.lock.clear(std::memory_order_release); }

// Formats one trace line into out (at most kLogTraceLineMax characters, "\r\n" included).
size_t TraceFormatLine(char* out, const char* text, const void* bytes, int32_t byteCount)
{
    if (!g_trace.offsetKnown.load(std::memory_order_acquire)) TraceRefreshOffset();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const int64_t local = static_cast<int64_t>(ts.tv_sec) + g_trace.utcOffset.load(std::memory_order_relaxed);
    const int64_t secOfDay = ((local % 86400) + 86400) % 86400;
    int n = std::snprintf(out, kLogTraceLineMax, "[%02d:%02d:%02d.%03d]  ", static_cast<int>(secOfDay / 3600),
                          static_cast<int>(secOfDay / 60 % 60), static_cast<int>(secOfDay % 60),
                          static_cast<int>(ts.tv_nsec / 1000000));
    size_t len = n > 0 ? static_cast<size_t>(n) : 0;
    const size_t room = kLogTraceLineMax - 2; // what may stand before the line break
    if (text)
    {
        size_t t = std::strlen(text);
        if (len + t > room) t = halmora::Utf8CutPoint(text, room - len);
        std::memcpy(out + len, text, t);
        len += t;
    }
    if (bytes && byteCount > 0 && len + 2 <= room)
    {
        std::memcpy(out + len, " -", 2);
        len += 2;
        static const char kHex[] = "0123456789abcdef";
        const auto* b = static_cast<const uint8_t*>(bytes);
        for (int32_t i = 0; i < byteCount && len + 3 <= room; ++i)
        {
            out[len++] = ' ';
            out[len++] = kHex[b[i] >> 4];
            out[len++] = kHex[b[i] & 15];
        }
    }
    out[len++] = '\r';
    out[len++] = '\n';
    return len;
}

std::string LogFolderOf(const char* referencePath)
{
    std::string ref;
    if (referencePath) ref = referencePath;
    else
    {
        char p[MAX_PATH];
        GetProgramPath(58, p, MAX_PATH);
        ref = p;
    }
    const size_t sep = ref.rfind('/');
    return sep == std::string::npos ? std::string() : ref.substr(0, sep + 1);
}
} // namespace

namespace halmora::osal
{
std::string LogFilePath(const char* name, const char* referencePath)
{
    return LogFolderOf(referencePath) + (name ? name : "Crash") + ".log";
}

std::string LogVersionText(const char* productVersion)
{
    std::string v;
    for (const char* p = productVersion; p && *p; ++p)
    {
        if (*p == ' ') continue;
        v += *p == ',' ? '.' : *p;
    }
    return v + " 64 Bit";
}

std::string LogHeaderText(const SYSTEMTIME& now)
{
    return halmora::FormatString("\r\n\r\n%s\r\n%s (%s)  %02d.%02d.%d  %02d:%02d:%02d\r\n%s\r\n", kLogWriterRule,
                                 GetProgramText(179, ""), LogVersionText(kProductVersion).c_str(), now.wDay,
                                 now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond, kLogWriterRule);
}
} // namespace halmora::osal

void WriteLogFile(const char* text, int header, const char* name, const char* referencePath)
{
    if (!text) return;
    const std::string folder = LogFolderOf(referencePath);
    const std::string file = halmora::osal::LogFilePath(name, referencePath);
    if (YqOSAL::MbCompareNoCase(text, "DELETE_LOG_FILE") == 0)
    {
        ::unlink(file.c_str());
        return;
    }
    // The default log folder lies below the per-user folder and may not exist yet.
    std::error_code ec;
    if (!referencePath && !folder.empty()) std::filesystem::create_directories(folder, ec);
    std::string out;
    if (header) out = halmora::osal::LogHeaderText(LogWriterLocalNow());
    out += text;
    out += "\r\n";
    LogWriterAppend(file, out.data(), out.size());
}

void TraceToMemory(const char* text, const void* bytes, int32_t byteCount)
{
    char line[kLogTraceLineMax + 1];
    const size_t len = TraceFormatLine(line, text, bytes, byteCount);
    // The run header goes into the buffer's first filling only. It is formatted outside the
    // lock; on the first line only (which also loads the product name).
    char header[400];
    int headerLen = 0;
    if (!g_trace.runHeaderWritten.load(std::memory_order_acquire))
    {
        const SYSTEMTIME st = LogWriterLocalNow();
        headerLen = halmora::Format(header, sizeof header, "\r\n\r\n%s\r\n%s   %02d.%02d.%d  %02d:%02d\r\n%s\r\n",
                                    kLogWriterRule, GetProgramText(179, ""), st.wDay, st.wMonth, st.wYear, st.wHour,
                                    st.wMinute, kLogWriterRule);
        if (headerLen < 0 || headerLen >= static_cast<int>(sizeof header)) headerLen = 0;
    }
    if (!TraceTryLock()) return;
    const int a = g_trace.active;
    if (headerLen > 0 && !g_trace.runHeaderWritten.load(std::memory_order_relaxed))
    {
        std::memcpy(g_trace.buffers[a] + g_trace.used[a], header, static_cast<size_t>(headerLen));
        g_trace.used[a] += static_cast<uint32_t>(headerLen);
        g_trace.runHeaderWritten.store(true, std::memory_order_release);
    }
    if (g_trace.used[a] + len < kLogTraceLimit)
    {
        std::memcpy(g_trace.buffers[a] + g_trace.used[a], line, len);
        g_trace.used[a] += static_cast<uint32_t>(len);
    }
    TraceUnlock();
}

void FlushTraceToFile()
{
    TraceRefreshOffset();
    while (g_trace.lock.test_and_set(std::memory_order_acquire)) {}
    const int old = g_trace.active;
    const uint32_t used = g_trace.used[old];
    if (used == 0)
    {
        TraceUnlock();
        return;
    }
    g_trace.active = old ^ 1;
    g_trace.used[old ^ 1] = 0;
    TraceUnlock();
    char path[MAX_PATH];
    GetProgramPath(59, path, MAX_PATH);
    LogWriterAppend(path, g_trace.buffers[old], used);
    g_trace.used[old] = 0;
}

void WriteHandledExceptionsSummary(std::vector<HandledExceptionEntry>& list)
{
    if (list.empty()) return;
    WriteLogFile("Handled Exceptions:", 1, nullptr, nullptr);
    for (const auto& e : list)
    {
        char line[256];
        halmora::Format(line, sizeof line, "  %s  %dx", e.text.c_str(), e.count > 0 ? e.count : 1);
        WriteLogFile(line, 0, nullptr, nullptr);
    }
    list.clear();
}
