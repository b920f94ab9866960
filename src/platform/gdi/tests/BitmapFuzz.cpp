// Any bytes as a bitmap file of the program's bitmap folder: LoadBitmapA gives a bitmap or
// null, never reads past the file and never allocates without bound.
#include "platform/gdi/Gdi.h"
#include "platform/testing/FuzzFiles.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
std::string g_bitmapFuzzFolder;

bool BitmapFuzzSetUp()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "gdi_bitmap_fuzzer";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
    g_bitmapFuzzFolder = halmora::testing::FuzzFolder("bitmap-fuzz");
    if (g_bitmapFuzzFolder.empty())
        return false;
    std::error_code ec;
    std::filesystem::create_directories(g_bitmapFuzzFolder + "/bitmaps", ec);
    // The bitmap folder is the resource folder's "bitmaps".
    ::setenv("HALMORA_RESOURCE_DIR", g_bitmapFuzzFolder.c_str(), 1);
    return !ec;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = BitmapFuzzSetUp();
    if (!ready)
        return 0;
    if (!halmora::testing::FuzzWriteFile(g_bitmapFuzzFolder + "/bitmaps/fuzz.bmp", data, size))
        return 0;
    if (HBITMAP bitmap = LoadBitmapA(nullptr, "fuzz"))
    {
        BITMAP info{};
        if (GetObject(bitmap, sizeof info, &info) != static_cast<int>(sizeof info) || info.bmWidth <= 0 ||
            info.bmHeight <= 0)
            __builtin_trap();
        DeleteObject(bitmap);
    }
    return 0;
}
