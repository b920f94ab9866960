// Whole-file reads and crash-safe whole-file writes for the profile and registry stores,
// and the signature that tells a cache whether a file changed behind its back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halmora::profile
{
// What identifies one version of a file: a rewrite through rename changes the inode, an
// edit in place changes the time or the size.
struct FileSignature
{
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0;

    bool operator==(const FileSignature&) const = default;
};

FileSignature SignatureOf(const std::string& path);

// Reads the whole file; false (and errno set) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Writes `bytes` to a new file in the folder of `path`, flushes it to disk and renames it
// over `path`, so a crash leaves either the old or the new file, never a mix. An existing
// file keeps its permission bits and is not replaced when it is read-only. A symbolic link
// is followed: its target is replaced.
// Returns 0 or the errno of the failing step.
int WriteFileAtomically(const std::string& path, std::string_view bytes);

// The path with a case-insensitive match of its last component when the exact name does
// not exist (a name in the folder that differs only in ASCII case); else `path` itself.
std::string MatchFileNameCase(const std::string& path);
} // namespace halmora::profile
