// Memory handles, calendar time, locale formats, error texts, version and link queries.
#include "platform/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace
{
TEST(GlobalMemory, MoveableBlocksLockCountAndFindTheirHandleAgain)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE | GMEM_ZEROINIT, 100);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GlobalSize(h), 100u);
    auto* p = static_cast<char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_NE(static_cast<void*>(p), h) << "a moveable block has a handle of its own";
    EXPECT_EQ(p[99], 0);
    EXPECT_EQ(GlobalLock(h), p);
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_TRUE(GlobalUnlock(h)) << "one lock left";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), NO_ERROR);
    EXPECT_EQ(GlobalFree(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h) << "freed twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(h), nullptr);

    HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_EQ(GlobalLock(fixed), fixed) << "a fixed block's handle is its address";
    EXPECT_EQ(GlobalHandle(fixed), fixed);
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

TEST(GlobalMemory, StatusAndPointerChecks)
{
    MEMORYSTATUSEX ex{};
    ex.dwLength = sizeof ex;
    ASSERT_TRUE(GlobalMemoryStatusEx(&ex));
    EXPECT_GT(ex.ullTotalPhys, 0u);
    EXPECT_LE(ex.ullAvailPhys, ex.ullTotalPhys);
    EXPECT_LE(ex.dwMemoryLoad, 100u);
    ex.dwLength = 4;
    EXPECT_FALSE(GlobalMemoryStatusEx(&ex));

    const long page = sysconf(_SC_PAGESIZE);
    auto* area = static_cast<char*>(mmap(nullptr, static_cast<size_t>(page) * 2, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(mprotect(area + page, static_cast<size_t>(page), PROT_NONE), 0);
    EXPECT_FALSE(IsBadReadPtr(area, static_cast<UINT_PTR>(page)));
    EXPECT_TRUE(IsBadReadPtr(area + page - 4, 8)) << "the range runs into the closed page";
    EXPECT_TRUE(IsBadReadPtr(nullptr, 1));
    EXPECT_FALSE(IsBadReadPtr(nullptr, 0));
    munmap(area, static_cast<size_t>(page) * 2);
}

TEST(Calendar, FileTimesAndCalendarRecordsRoundTrip)
{
    struct Case
    {
        SYSTEMTIME st;
        uint64_t ticks;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ull},
        {{2000, 2, 2, 29, 23, 59, 58, 999}, 125963423989990000ull}, // a leap day
        {{2024, 12, 2, 31, 12, 0, 0, 5}, 133801200000050000ull},
    };
    for (const Case& c : cases)
    {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft)) << c.st.wYear;
        EXPECT_EQ((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime, c.ticks) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0) << c.st.wYear << " day of week " << back.wDayOfWeek;
    }
    SYSTEMTIME bad{2023, 2, 0, 29, 0, 0, 0, 0};
    FILETIME ft{};
    EXPECT_FALSE(SystemTimeToFileTime(&bad, &ft)) << "no 29 February in 2023";
    EXPECT_NEAR(static_cast<double>(_time64(nullptr)), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(Calendar, UtcToLocalFollowsTheSystemZoneOrTheGivenBias)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous ? previous : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    SYSTEMTIME winter{2024, 1, 0, 15, 12, 30, 0, 250};
    SYSTEMTIME summer{2024, 7, 0, 15, 12, 30, 0, 0};
    SYSTEMTIME local{};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &winter, &local));
    EXPECT_EQ(local.wHour, 13);
    EXPECT_EQ(local.wMilliseconds, 250);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &summer, &local));
    EXPECT_EQ(local.wHour, 14);
    TIME_ZONE_INFORMATION zone{};
    zone.Bias = 300; // five hours west
    SYSTEMTIME early{2024, 1, 0, 1, 2, 0, 0, 0};
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&zone, &early, &local));
    EXPECT_EQ(local.wYear, 2023);
    EXPECT_EQ(local.wDay, 31);
    EXPECT_EQ(local.wHour, 21);
    if (previous)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

class LocaleEnv
{
public:
    explicit LocaleEnv(const char* value)
    {
        for (const char* name : {"LC_ALL", "LC_TIME", "LC_MESSAGES", "LANG"})
        {
            const char* v = std::getenv(name);
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        if (value)
            setenv("LANG", value, 1);
    }
    ~LocaleEnv()
    {
        for (auto& [name, value] : saved_)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(Locale, LanguageAndFormatsFollowTheUsersLocale)
{
    const SYSTEMTIME when{2024, 3, 0, 5, 14, 7, 9, 0};
    struct Case
    {
        const char* lang;
        LANGID id;
        const char* shortDate;
        const char* time;
        const char* country;
    } cases[] = {
        {nullptr, 0x0409, "3/5/2024", "2:07:09 PM", "US"},
        {"C.UTF-8", 0x0409, "3/5/2024", "2:07:09 PM", "US"},
        {"de_DE.UTF-8", 0x0407, "05.03.2024", "14:07:09", "DE"},
        {"de_AT.UTF-8", 0x0C07, "05.03.2024", "14:07:09", "AT"},
        {"en_GB.UTF-8", 0x0809, "05/03/2024", "14:07:09", "GB"},
        {"fr_FR", 0x040C, "05/03/2024", "14:07:09", "FR"},
        {"ja_JP.UTF-8", 0x0411, "2024/03/05", "14:07:09", "JP"},
        {"es_AR.UTF-8", 0x0C0A, "05/03/2024", "14:07:09", "AR"}, // the language's default
    };
    for (const Case& c : cases)
    {
        LocaleEnv env(c.lang);
        EXPECT_EQ(GetUserDefaultLangID(), c.id) << (c.lang ? c.lang : "(none)");
        char buf[64];
        ASSERT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &when, nullptr, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.shortDate) << (c.lang ? c.lang : "(none)");
        ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &when, nullptr, buf, sizeof buf), 0);
        if (c.id == 0x0411)
            EXPECT_STREQ(buf, "14:07:09");
        else
            EXPECT_STREQ(buf, c.time) << (c.lang ? c.lang : "(none)");
        ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, buf, sizeof buf), 0);
        EXPECT_STREQ(buf, c.country);
    }
}

TEST(Locale, PicturesFlagsAndBufferRules)
{
    LocaleEnv env("en_US.UTF-8");
    const SYSTEMTIME when{2024, 3, 0, 5, 9, 7, 9, 0};
    char buf[64];
    EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &when, "dddd, dd MMM yy 'at' d/M", buf, sizeof buf), 26);
    EXPECT_STREQ(buf, "Tuesday, 05 Mar 24 at 5/3");
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &when, nullptr, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Tuesday, March 5, 2024");
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &when, "'it''s' yyyy", buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "it's 2024");
    struct TimeCase
    {
        DWORD flags;
        const char* expected;
    } times[] = {
        {0, "9:07:09 AM"},
        {TIME_NOSECONDS, "9:07 AM"},
        {TIME_NOMINUTESORSECONDS, "9 AM"},
        {TIME_NOTIMEMARKER, "9:07:09"},
        {TIME_FORCE24HOURFORMAT, "9:07:09"},
        {TIME_NOSECONDS | TIME_FORCE24HOURFORMAT, "9:07"},
    };
    for (const TimeCase& t : times)
    {
        ASSERT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, t.flags, &when, nullptr, buf, sizeof buf), 0) << t.flags;
        EXPECT_STREQ(buf, t.expected) << t.flags;
    }
    EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &when, "HH:mm", nullptr, 0), 6) << "the size needed";
    EXPECT_EQ(GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &when, "HH:mm", buf, 5), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x12345, buf, sizeof buf), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_GT(GetLocaleInfoA(MAKELCID(0x0407, 0), LOCALE_SSHORTDATE, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "dd.MM.yyyy");
}

TEST(SystemFacts, ErrorTextsAndInserts)
{
    char buf[256];
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_STREQ(buf, "The file was not found.\r\n");
    char* allocated = nullptr;
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                             static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), 0,
                             reinterpret_cast<LPSTR>(&allocated), 0, nullptr),
              0u);
    EXPECT_STREQ(allocated, "Access was denied.\r\n");
    LocalFree(allocated);
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x7777, 0, buf, sizeof buf, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);

    const char* args[] = {"disk", "42"};
    void* argArray = args;
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ARGUMENT_ARRAY, "%2!5s! on %1%% done%0 tail", 0,
                             0, buf, sizeof buf, static_cast<va_list*>(argArray)),
              0u);
    EXPECT_STREQ(buf, "   42 on disk% done");
    ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_IGNORE_INSERTS, "keep %1 as is", 0, 0, buf,
                             sizeof buf, nullptr),
              0u);
    EXPECT_STREQ(buf, "keep %1 as is");
    EXPECT_EQ(FormatMessageA(FORMAT_MESSAGE_FROM_STRING, "%1 needs arguments", 0, 0, buf, sizeof buf, nullptr), 0u);
}

TEST(SystemFacts, VersionAndComputerName)
{
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(LOBYTE(GetVersion()), v.dwMajorVersion);
    EXPECT_EQ(HIWORD(GetVersion()), v.dwBuildNumber);
    v.dwOSVersionInfoSize = 10;
    EXPECT_FALSE(GetVersionExA(&v));
    DWORD product = 0;
    EXPECT_TRUE(GetProductInfo(10, 0, 0, 0, &product));
    EXPECT_EQ(product, PRODUCT_PROFESSIONAL);

    char name[256];
    DWORD size = sizeof name;
    ASSERT_TRUE(GetComputerNameA(name, &size));
    EXPECT_EQ(size, std::strlen(name));
    EXPECT_EQ(std::string(name).find('.'), std::string::npos);
    DWORD small = 1;
    EXPECT_FALSE(GetComputerNameA(name, &small));
    EXPECT_EQ(small, size + 1);
}

TEST(SystemFacts, ReparseQueryReadsSymbolicLinks)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("halmora-reparse-" + std::to_string(getpid()));
    fs::create_directories(folder / "target");
    fs::create_directory_symlink("target", folder / "link");
    const int fd = ::open((folder / "link").c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct LinkObject final : halmora::kernel::KernelObject
    {
        explicit LinkObject(int d) : fd(d) {}
        ~LinkObject() override { ::close(fd); }
        halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::File; }
        int Descriptor() const override { return fd; }
        int fd;
    };
    HANDLE h = halmora::kernel::RegisterObject(std::make_shared<LinkObject>(fd));
    alignas(8) BYTE buffer[16384] = {};
    DWORD got = 0;
    ASSERT_TRUE(DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr));
    auto* data = reinterpret_cast<REPARSE_DATA_BUFFER*>(buffer);
    EXPECT_EQ(data->ReparseTag, IO_REPARSE_TAG_SYMLINK);
    const auto& link = data->SymbolicLinkReparseBuffer;
    EXPECT_EQ(link.Flags, SYMLINK_FLAG_RELATIVE);
    const auto* names = reinterpret_cast<const BYTE*>(link.PathBuffer);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(names + link.SubstituteNameOffset),
                             link.SubstituteNameLength / 2),
              u"target");
    EXPECT_FALSE(DeviceIoControl(h, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, 16, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
    CloseHandle(h);

    const int plain = ::open((folder / "target").c_str(), O_RDONLY | O_CLOEXEC);
    HANDLE hp = halmora::kernel::RegisterObject(std::make_shared<LinkObject>(plain));
    EXPECT_FALSE(DeviceIoControl(hp, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NOT_A_REPARSE_POINT);
    CloseHandle(hp);
    fs::remove_all(folder);
}

TEST(SystemFacts, MultimediaSchedulerRegistersAndReverts)
{
    EXPECT_EQ(AvSetMmThreadCharacteristicsA("Games", nullptr), nullptr);
    DWORD index = 0;
    HANDLE h = AvSetMmThreadCharacteristicsA("Pro Audio", &index);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_TRUE(AvRevertMmThreadCharacteristics(h));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_FALSE(AvRevertMmThreadCharacteristics(h)) << "closed with the revert";
}
} // namespace
