// Fixed facts of this product that the program's texts and files carry.
#pragma once

namespace halmora::osal
{
// The version as the program's version record gives it ("major, minor, release, build").
inline constexpr const char* kProductVersion = "0, 1, 0, 0";
inline constexpr int kProductMajorVersion = 0;
// The release year put into captions for "%yyyy".
inline constexpr const char* kReleaseYear = "2021";
// The product suffix of file names and translation keys.
inline constexpr const char* kProductSuffix = "_halmora";
// The file name recorded in the version record (manual and help file fall back to it).
inline constexpr const char* kOriginalFilename = "Halmora";
} // namespace halmora::osal
