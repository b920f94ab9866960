// The operating-system release the control library runs on, and the per-thread DPI
// awareness switch.
//
// The version query answers a current 64-bit release (10.0, build 22631, workstation) so
// that the newest code paths run. The DPI support library is one of the vendor libraries
// loaded by name from the program's folder; where it is missing every DPI call is a no-op
// returning -1 and the library is tried once per process.
#pragma once

#include <cstdint>

namespace YqOSAL
{
class YqVersion
{
public:
    YqVersion() = default;
    YqVersion(uint32_t major, uint32_t minor, uint32_t build = 0, uint32_t revision = 0)
        : m_major(major), m_minor(minor), m_build(build), m_revision(revision)
    {
    }
    virtual ~YqVersion() = default;

    uint32_t m_major = 0;
    uint32_t m_minor = 0;
    uint32_t m_build = 0;
    uint32_t m_revision = 0;
};

class YqOSVersionInfo
{
public:
    virtual ~YqOSVersionInfo() = default;
    // True when this system version is the same as or later than the other's.
    bool IsNewerThan(const YqOSVersionInfo& other) const;

    YqVersion m_systemVersion; // major and minor; build and revision 0
    YqVersion m_servicePack;   // service-pack major and minor
};

class YqOSVersionInfoWindows : public YqOSVersionInfo
{
public:
    // Describes the running system.
    YqOSVersionInfoWindows();
    // Describes release 1 to 15 (see m_release); other numbers only store the number.
    explicit YqOSVersionInfoWindows(int32_t release);
    ~YqOSVersionInfoWindows() override = default;

    bool IsWindows9x() const { return m_release >= 1 && m_release <= 3; }
    bool IsWindows2000() const { return m_release == 6; }

    bool m_client = false; // set only from a release number: a workstation release
    int32_t m_edition = 0; // 0 none; 1 Professional, 2 Home (5.1); 3 to 21 from the product type (6.x)
    // 1 95, 2 98, 3 Me, 4 NT 3.51, 5 NT 4.0, 6 2000, 7 XP, 8 Server 2003, 9 Vista,
    // 10 Server 2008, 11 7, 12 Server 2008 R2, 13 8, 14 8.1, 15 10; 999 a later system; 0 none
    int32_t m_release = 0;
};

// The record the system's extended version query fills.
struct YqSystemVersion
{
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t platformId; // 2: NT, 1: the older line
    uint16_t servicePackMajor;
    uint16_t servicePackMinor;
    uint16_t suiteMask;  // 0x200: personal edition
    uint8_t productType; // 1 workstation, 2 domain controller, 3 server
    bool hasProductInfo; // the product-type query exists and answers productInfo
    uint32_t productInfo;
};
YqSystemVersion QuerySystemVersion();
// Test hook: the version query answers `version`; null restores the system's answer.
void SetSystemVersionForTesting(const YqSystemVersion* version);

// Edition number of a product type (the table of the product-type query's values).
int32_t EditionFromProductType(uint32_t productType);

// True when this call resolved the DPI support library. `retry` forgets an earlier failure.
bool LoadDpiHelperLibrary(bool retry);
// Sets the calling thread's DPI awareness and returns the previous one; -1 when the library
// is not available or `awareness` is -1 (no change). User-interface thread.
int32_t SetThreadDpiAwareness(int32_t awareness);

// Sets an awareness for its lifetime and restores the previous one on the same thread.
class ScopedThreadDpiAwareness
{
public:
    explicit ScopedThreadDpiAwareness(int32_t awareness) : m_previous(SetThreadDpiAwareness(awareness)) {}
    ~ScopedThreadDpiAwareness() { SetThreadDpiAwareness(m_previous); }
    ScopedThreadDpiAwareness(const ScopedThreadDpiAwareness&) = delete;
    ScopedThreadDpiAwareness& operator=(const ScopedThreadDpiAwareness&) = delete;

private:
    int32_t m_previous;
};

namespace detail
{
// How often the DPI support library was looked for in this process (for tests).
int32_t DpiLibraryLoadAttempts();
} // namespace detail
} // namespace YqOSAL
