#include "osal/YqOSVersion.h"

#include <gtest/gtest.h>

using YqOSAL::EditionFromProductType;
using YqOSAL::LoadDpiHelperLibrary;
using YqOSAL::ScopedThreadDpiAwareness;
using YqOSAL::SetSystemVersionForTesting;
using YqOSAL::SetThreadDpiAwareness;
using YqOSAL::YqOSVersionInfoWindows;
using YqOSAL::YqSystemVersion;

namespace
{
YqSystemVersion NtVersion(uint32_t major, uint32_t minor, uint8_t productType, uint32_t build = 1000)
{
    return YqSystemVersion{major, minor, build, 2, 0, 0, 0, productType, false, 0};
}
} // namespace

TEST(YqOSVersion, ReleasesOfSystems)
{
    struct Case
    {
        YqSystemVersion version;
        int32_t release;
    };
    const Case cases[] = {
        {NtVersion(10, 0, 1), 15}, // Windows 10
        {NtVersion(10, 0, 3), 0},  // Server 2016
        {NtVersion(6, 0, 1), 9},   // Vista
        {NtVersion(6, 0, 3), 10},  // Server 2008
        {NtVersion(6, 1, 1), 11},
        {NtVersion(6, 1, 3), 12},
        {NtVersion(6, 2, 1), 13},
        {NtVersion(6, 3, 1), 14},
        {NtVersion(6, 2, 3), 0},
        {NtVersion(5, 1, 1), 7},
        {NtVersion(3, 51, 1), 4},
        {NtVersion(4, 0, 1), 5},
        {{4, 10, 0, 1, 0, 0, 0, 1, false, 0}, 2},
        {{4, 0, 0, 1, 0, 0, 0, 1, false, 0}, 1},
        {NtVersion(10, 1, 1), 999},
        {NtVersion(11, 0, 3), 999},
    };
    for (const Case& c : cases)
    {
        SetSystemVersionForTesting(&c.version);
        YqOSVersionInfoWindows info;
        EXPECT_EQ(info.m_release, c.release) << c.version.major << "." << c.version.minor;
        EXPECT_EQ(info.m_systemVersion.m_build, 0u);
        EXPECT_FALSE(info.m_client);
    }
    SetSystemVersionForTesting(nullptr);
}

TEST(YqOSVersion, Editions)
{
    YqSystemVersion xpHome = NtVersion(5, 1, 1);
    xpHome.suiteMask = 0x200;
    SetSystemVersionForTesting(&xpHome);
    EXPECT_EQ(YqOSVersionInfoWindows().m_edition, 2);
    YqSystemVersion vista = NtVersion(6, 0, 1);
    vista.hasProductInfo = true;
    vista.productInfo = 3; // home premium
    SetSystemVersionForTesting(&vista);
    EXPECT_EQ(YqOSVersionInfoWindows().m_edition, 11);
    vista.hasProductInfo = false; // the query is missing
    EXPECT_EQ(YqOSVersionInfoWindows().m_edition, 0);
    SetSystemVersionForTesting(nullptr);
    YqOSVersionInfoWindows running;
    EXPECT_EQ(running.m_release, 15);
    EXPECT_EQ(running.m_edition, 0);
    EXPECT_EQ(EditionFromProductType(0xABCDABCDu), 21);
    EXPECT_EQ(EditionFromProductType(41), 9);
    EXPECT_EQ(EditionFromProductType(99), 0);
}

TEST(YqOSVersion, ReleaseNumbersAndComparison)
{
    YqOSVersionInfoWindows running;
    YqOSVersionInfoWindows seven(11);
    EXPECT_EQ(seven.m_systemVersion.m_major, 6u);
    EXPECT_EQ(seven.m_systemVersion.m_minor, 1u);
    EXPECT_TRUE(seven.m_client);
    EXPECT_FALSE(seven.IsNewerThan(running));
    EXPECT_TRUE(seven.IsNewerThan(seven));
    EXPECT_TRUE(running.IsNewerThan(seven));
    EXPECT_TRUE(YqOSVersionInfoWindows(2).IsWindows9x());
    EXPECT_TRUE(YqOSVersionInfoWindows(6).IsWindows2000());
    YqOSVersionInfoWindows later(999);
    EXPECT_EQ(later.m_release, 999);
    EXPECT_EQ(later.m_systemVersion.m_major, running.m_systemVersion.m_major); // only the number is stored
    EXPECT_FALSE(YqOSVersionInfoWindows(8).m_client);
}

TEST(YqOSVersion, DpiLibraryIsTriedOncePerProcess)
{
    int32_t before = YqOSAL::detail::DpiLibraryLoadAttempts();
    EXPECT_EQ(SetThreadDpiAwareness(1), -1);
    EXPECT_EQ(SetThreadDpiAwareness(2), -1);
    {
        ScopedThreadDpiAwareness scoped(-1);
    }
    EXPECT_LE(YqOSAL::detail::DpiLibraryLoadAttempts(), before + 1);
    int32_t afterFirst = YqOSAL::detail::DpiLibraryLoadAttempts();
    EXPECT_FALSE(LoadDpiHelperLibrary(true)); // a retry looks again
    EXPECT_EQ(YqOSAL::detail::DpiLibraryLoadAttempts(), afterFirst + 1);
    EXPECT_EQ(SetThreadDpiAwareness(1), -1);
    EXPECT_EQ(YqOSAL::detail::DpiLibraryLoadAttempts(), afterFirst + 1);

    // Older systems never look for it.
    YqSystemVersion seven = NtVersion(6, 1, 1);
    SetSystemVersionForTesting(&seven);
    EXPECT_FALSE(LoadDpiHelperLibrary(true));
    EXPECT_EQ(YqOSAL::detail::DpiLibraryLoadAttempts(), afterFirst + 1);
    SetSystemVersionForTesting(nullptr);
}
