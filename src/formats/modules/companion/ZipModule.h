// Module 18 of the companion: zip archives over libzip. Members are only ever written inside
// the folder asked for: names that are absolute or climb out with ".." are not extracted.
#pragma once

#include <cstdint>

namespace companion_zip
{
constexpr uint32_t kModule = 18;
constexpr uint32_t kUnzipAll = 76;
constexpr uint32_t kUnzipFile = 77;
constexpr uint32_t kCloseArchive = 78;
constexpr uint32_t kBeginUnzip = 79;
constexpr uint32_t kBeginZip = 80;
constexpr uint32_t kAddFiles = 81;

// True for a member name that stays inside the folder it is extracted to.
bool SafeMemberName(const char* name);

void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size);
} // namespace companion_zip
