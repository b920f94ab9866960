#include "gui/graphics/DibList.h"
#include "gui/graphics/VisibilityMask.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A plain 24-bit, bottom-up BMP file as other programs write it.
void WriteBmp24(const std::string& path, int width, int height, const std::vector<COLORREF>& topDownPixels)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * height);
    std::vector<uint8_t> file(54 + imageBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    file[26] = 1;
    file[28] = 24;
    put32(34, imageBytes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const COLORREF c = topDownPixels[static_cast<size_t>(y * width + x)];
            uint8_t* p = &file[54 + static_cast<size_t>((height - 1 - y) * rowBytes + x * 3)];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
}

struct PictureFolder
{
    std::filesystem::path dir;
    PictureFolder()
    {
        dir = std::filesystem::temp_directory_path() /
              ("halmora-pictures-" + std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        std::filesystem::create_directories(dir);
    }
    ~PictureFolder() { std::filesystem::remove_all(dir); }
    std::string Write(const std::string& name, int w, int h, COLORREF fill)
    {
        const std::string path = (dir / name).string();
        WriteBmp24(path, w, h, std::vector<COLORREF>(static_cast<size_t>(w * h), fill));
        return path;
    }
};
} // namespace

TEST(PictureCache, AcquireSharesAndReleaseFreesUnlessKept)
{
    PictureFolder folder;
    const std::string a = folder.Write("a.bmp", 4, 2, RGB(10, 20, 30));
    const std::string b = folder.Write("b.bmp", 3, 3, RGB(1, 2, 3));
    CYQ_DIBList list;

    CYQ_DIB* first = list.Acquire(a.c_str(), 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 4);
    EXPECT_EQ(first->GetHeight(), 2);
    EXPECT_EQ(first->GetPixelColor(3, 1), RGB(10, 20, 30));
    CYQ_DIB* second = list.Acquire(a.c_str(), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetMemoryInUse(), CYQ_DIBList::MemoryOf(*first));

    EXPECT_TRUE(list.Release(&first));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_TRUE(list.Release(&second));
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(list.GetMemoryInUse(), 0);

    CYQ_DIB* kept = list.Acquire(b.c_str(), 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(list.Release(&kept));
    EXPECT_EQ(list.GetCount(), 1u); // kept after its last use
    size_t index = 99;
    EXPECT_TRUE(list.FindByName(b.c_str(), &index));
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(list.FindByName(a.c_str(), &index));
    EXPECT_EQ(index, 1u); // the entry count when absent
}

TEST(PictureCache, RefusalsLeaveTheCacheAlone)
{
    PictureFolder folder;
    CYQ_DIBList list;
    const std::string missing = (folder.dir / "missing.bmp").string();
    EXPECT_EQ(list.Acquire(missing.c_str(), 0), nullptr);
    EXPECT_EQ(list.Acquire(nullptr, 0), nullptr);
    const std::string wrongKind = folder.Write("picture.gif", 2, 2, 0);
    EXPECT_EQ(list.Acquire(wrongKind.c_str(), 0), nullptr);
    std::ofstream((folder.dir / "broken.png").string()) << "not a picture";
    EXPECT_EQ(list.Acquire((folder.dir / "broken.png").string().c_str(), 0), nullptr);
    EXPECT_EQ(list.Acquire(std::string(300, 'x').c_str(), 0), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);

    CYQ_DIB stranger;
    CYQ_DIB* p = &stranger;
    EXPECT_FALSE(list.Release(&p));
    EXPECT_EQ(p, &stranger);
    EXPECT_FALSE(list.Release(nullptr));
}

TEST(PictureCache, MemoryCharge)
{
    CYQ_DIB picture;
    ASSERT_TRUE(picture.CreateFromParams(100, 50, 24, 0));
    EXPECT_EQ(CYQ_DIBList::MemoryOf(picture), 15040);
}

TEST(VisibilityMask, StrideBoundsAndKeyColour)
{
    CYQ_DIB picture;
    ASSERT_TRUE(picture.CreateFromParams(17, 2, 32, 0));
    for (int x = 0; x < 17; ++x)
        picture.SetPixelColor(x, 0, x % 2 ? RGB(255, 0, 255) : RGB(0, 0, 0));
    picture.SetPixelColor(0, 1, RGB(250, 10, 250)); // 25+100+25 = 150 < 1024: counts as key
    picture.SetPixelColor(1, 1, RGB(255, 40, 255)); // 1600: does not
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromDIB(picture, POINT{1, 0}));
    EXPECT_EQ(mask.GetStride(), 32);
    EXPECT_TRUE(mask.IsVisible(1, 0));
    EXPECT_FALSE(mask.IsVisible(0, 0));
    EXPECT_TRUE(mask.IsVisible(0, 1));
    EXPECT_FALSE(mask.IsVisible(1, 1));
    EXPECT_FALSE(mask.IsVisible(17, 0));
    EXPECT_FALSE(mask.IsVisible(-1, 0));
    EXPECT_FALSE(mask.IsVisible(1, -1));
    mask.Clear();
    EXPECT_FALSE(mask.IsVisible(1, 0));
    EXPECT_EQ(mask.GetWidth(), 17);
}

TEST(VisibilityMask, FromAlphaBitmapBuildAndResize)
{
    // 16 x 2, 32 bits: opaque where x < 4 on row 0 and x >= 12 on row 1.
    std::vector<uint32_t> pixels(32, 0);
    for (int x = 0; x < 4; ++x)
        pixels[static_cast<size_t>(x)] = 0xFF000000u;
    for (int x = 12; x < 16; ++x)
        pixels[static_cast<size_t>(16 + x)] = 0x80000000u;
    CBitmap source;
    ASSERT_TRUE(source.CreateBitmap(16, 2, 1, 32, pixels.data()));
    CVisibilityMask mask;
    ASSERT_TRUE(mask.CreateFromBitmap(&source));
    EXPECT_EQ(mask.GetStride(), 16);
    EXPECT_TRUE(mask.IsVisible(3, 0));
    EXPECT_FALSE(mask.IsVisible(4, 0));
    EXPECT_TRUE(mask.IsVisible(12, 1));
    EXPECT_FALSE(mask.IsVisible(11, 1));

    mask.Resize(20, 2); // no bitmap yet: nothing happens
    EXPECT_EQ(mask.GetWidth(), 16);
    ASSERT_TRUE(mask.BuildBitmap());
    EXPECT_FALSE(mask.BuildBitmap());
    BITMAP info{};
    ASSERT_TRUE(mask.GetBitmap()->GetBitmap(&info));
    EXPECT_EQ(info.bmBitsPixel, 1);
    EXPECT_EQ(info.bmWidth, 16);

    mask.Resize(20, 2);
    EXPECT_EQ(mask.GetStride(), 32);
    EXPECT_EQ(mask.GetWidth(), 20);
    EXPECT_TRUE(mask.IsVisible(4, 0));  // 4 * 16 / 20 = 3
    EXPECT_FALSE(mask.IsVisible(5, 0)); // 5 * 16 / 20 = 4
    EXPECT_TRUE(mask.IsVisible(19, 1));
    EXPECT_FALSE(mask.IsVisible(20, 1));
}
