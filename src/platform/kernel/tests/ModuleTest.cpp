#include "platform/kernel/LastError.h"
#include "platform/kernel/Module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>

namespace
{
const char* const kModulePath = KERNEL_TEST_MODULE_PATH;

TEST(Module, LoadsAnAbsolutePathAndFindsItsExports)
{
    HMODULE module = LoadLibraryA(kModulePath);
    ASSERT_NE(module, nullptr) << halmora::kernel::LastModuleLoadMessage();
    auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "KernelTestModuleAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto* value = reinterpret_cast<int*>(GetProcAddress(module, "kernelTestModuleValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 7);

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t{1})), nullptr) << "ordinal";
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

    // Loads are counted: a second load is the same module and needs its own FreeLibrary.
    HMODULE again = LoadLibraryExA(kModulePath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    EXPECT_EQ(again, module);
    const std::string fileName = std::filesystem::path(kModulePath).filename().string();
    EXPECT_EQ(GetModuleHandleA(fileName.c_str()), module);
    char path[4096];
    EXPECT_EQ(GetModuleFileNameA(module, path, sizeof(path)), std::strlen(kModulePath));
    EXPECT_STREQ(path, kModulePath);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_NE(GetProcAddress(module, "KernelTestModuleAnswer"), nullptr) << "still loaded once";
    EXPECT_TRUE(FreeLibrary(module));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(module, "KernelTestModuleAnswer"), nullptr);
    EXPECT_EQ(GetModuleHandleA(fileName.c_str()), nullptr);
}

TEST(Module, RefusesBareAndRelativeNamesWithoutSearching)
{
    const std::string fileName = std::filesystem::path(kModulePath).filename().string();
    const std::string folder = std::filesystem::path(kModulePath).parent_path().string();
    // Even with the module in the working folder and on the library path, a name is no path.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    const std::string relative = "./" + fileName;
    for (const char* name : {fileName.c_str(), relative.c_str(), "libc.so.6", "shell32.dll", ""})
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    }
    unsetenv("LD_LIBRARY_PATH");
    std::filesystem::current_path(previous);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryW(u"libc.so.6"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(Module, ReportsMissingAndMalformedFiles)
{
    const auto folder = std::filesystem::temp_directory_path() / ("halmora-kernel-module-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto junk = folder / "junk.so";
    std::ofstream(junk) << "not an object file";
    struct Case
    {
        std::string path;
        DWORD error;
    } cases[] = {
        {(folder / "absent.so").string(), ERROR_MOD_NOT_FOUND},
        {folder.string(), ERROR_MOD_NOT_FOUND},
        {junk.string(), ERROR_BAD_EXE_FORMAT},
    };
    for (const Case& c : cases)
    {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(c.path.c_str()), nullptr) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        EXPECT_FALSE(halmora::kernel::LastModuleLoadMessage().empty());
    }
    EXPECT_EQ(LoadLibraryExA(kModulePath, nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    std::filesystem::remove_all(folder);
}

TEST(Module, TheProgramItself)
{
    HMODULE self = GetModuleHandleA(nullptr);
    ASSERT_NE(self, nullptr);
    char path[4096];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(n, 0u);
    EXPECT_EQ(path[0], '/');
    EXPECT_EQ(std::strlen(path), n);
    // Too small a buffer: cut, terminated, nSize returned.
    char small[5];
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::strlen(small), 4u);
    EXPECT_EQ(std::string(small), std::string(path, 4));
    EXPECT_TRUE(FreeLibrary(self)) << "the program is never unloaded";
}
} // namespace
