// A test layer for failing writes: a hook asked before every WriteFile with the file's path and
// the byte count. It answers 0 to let the write happen, or an errno to fail it without writing
// anything (ENOSPC for a full disk, EIO for a failing device). Tests use it to prove that a
// write failing at any point leaves the files they protect as they were.
//
// Any thread; install before other threads write files, and remove it before the test ends.
#pragma once

#include <cstddef>

namespace halmora::files
{
using WriteFaultHook = int (*)(const char* path, size_t bytes);
// Installs a hook (null: none) and returns the one installed before.
WriteFaultHook InstallWriteFaultHook(WriteFaultHook hook);
} // namespace halmora::files
