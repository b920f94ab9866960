#include "platform/kernel/FileMapping.h"
#include "platform/kernel/LastError.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace
{
TEST(FileMapping, MemoryMappingSharesItsBytesBetweenViews)
{
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, nullptr);
    ASSERT_NE(m, nullptr);
    auto* whole = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole[3 * 65536 - 1], 0) << "new memory is zero";
    whole[65536 + 5] = 0xAB;
    auto* second = static_cast<const unsigned char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 65536, 100));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second[5], 0xAB);

    struct Case
    {
        DWORD offset;
        SIZE_T bytes;
        DWORD error;
    } refused[] = {
        {100, 0, ERROR_MAPPED_ALIGNMENT},
        {0, 3 * 65536 + 1, ERROR_ACCESS_DENIED},
        {3 * 65536, 0, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : refused)
    {
        SetLastError(0);
        EXPECT_EQ(MapViewOfFile(m, FILE_MAP_READ, 0, c.offset, c.bytes), nullptr) << c.offset;
        EXPECT_EQ(GetLastError(), c.error) << c.offset;
    }
    // Views outlive the mapping's handle.
    EXPECT_TRUE(CloseHandle(m));
    EXPECT_EQ(second[5], 0xAB);
    EXPECT_TRUE(UnmapViewOfFile(second));
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_FALSE(UnmapViewOfFile(whole));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);

    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr) << "no size";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, 0x1234, 0, 16, nullptr), nullptr);
}

TEST(FileMapping, NamedMappingsAreSystemSharedMemoryUnderASafeName)
{
    struct Case
    {
        const char* name;
        std::string kept;
    } names[] = {
        {"TavTesselport12-40Memory", "/halmora-TavTesselport12-40Memory"},
        {"Local\\a/b c", "/halmora-Local_5Ca_2Fb_20c"},
        {"a_b", "/halmora-a_5Fb"},
        {"..", "/halmora-.."},
    };
    for (const Case& c : names) EXPECT_EQ(halmora::kernel::SharedMemoryName(c.name), c.kept) << c.name;
    EXPECT_EQ(halmora::kernel::SharedMemoryName(std::string(300, 'x').c_str()), "");

    const std::string name = "HalmoraKernelTest/" + std::to_string(getpid());
    const std::filesystem::path onSystem = "/dev/shm" + halmora::kernel::SharedMemoryName(name.c_str());
    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16384, name.c_str());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_TRUE(std::filesystem::exists(onSystem)) << "another process can open it";

    HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 65536, name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);

    auto* writer = static_cast<char*>(MapViewOfFile(created, FILE_MAP_WRITE, 0, 0, 0));
    auto* reader = static_cast<const char*>(MapViewOfFile(opened, FILE_MAP_READ, 0, 0, 0));
    ASSERT_TRUE(writer && reader);
    std::strcpy(writer + 556, "argument area");
    EXPECT_STREQ(reader + 556, "argument area");
    EXPECT_EQ(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 16385), nullptr) << "keeps the first size";

    CloseHandle(again);
    CloseHandle(opened);
    CloseHandle(created);
    EXPECT_FALSE(std::filesystem::exists(onSystem)) << "the creator removes the name";
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(reader + 556, "argument area") << "views stay valid";
    UnmapViewOfFile(writer);
    UnmapViewOfFile(reader);
}

// A handle kind with a descriptor, as the file stand-in registers its files.
struct DescriptorObject final : halmora::kernel::KernelObject
{
    explicit DescriptorObject(int fd) : fd_(fd) {}
    ~DescriptorObject() override { close(fd_); }
    halmora::kernel::ObjectKind Kind() const override { return halmora::kernel::ObjectKind::File; }
    int Descriptor() const override { return fd_; }
    int fd_;
};

TEST(FileMapping, MapsAFileOfAnotherKindOfHandle)
{
    const auto folder = std::filesystem::temp_directory_path() / ("halmora-kernel-map-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "data.bin").string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    HANDLE file = halmora::kernel::RegisterObject(std::make_shared<DescriptorObject>(fd));

    EXPECT_EQ(CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr) << "empty file, no size";
    EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
    HANDLE m = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 8192, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::filesystem::file_size(path), 8192u) << "grown to the size asked";
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::memcpy(view + 8000, "RIFF", 4);
    EXPECT_TRUE(FlushViewOfFile(view + 8000, 4));
    char back[4] = {};
    ASSERT_EQ(pread(fd, back, 4, 8000), 4);
    EXPECT_EQ(std::memcmp(back, "RIFF", 4), 0);
    UnmapViewOfFile(view);
    CloseHandle(m);

    HANDLE event = CreateFileMappingA(GetCurrentThread(), nullptr, PAGE_READONLY, 0, 0, nullptr);
    EXPECT_EQ(event, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(file);
    std::filesystem::remove_all(folder);
}
} // namespace
