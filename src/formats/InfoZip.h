// Zip archives, packed and unpacked by module 18 of the shared companion process
// (formats/Quillon32.h). One object serves one job: BeginUnzip then UnzipAll or UnzipFile, or
// BeginZip then AddFiles; CloseArchive ends it (the destructor does when the job was begun).
// Every operation answers the companion's result (non-zero: done), 0 without a companion or for
// a path of 260 bytes or more. Relative names are taken from the current directory.
#pragma once

#include "formats/Quillon32.h"

#include <cstdint>

class CInfoZip
{
public:
    CInfoZip() = default;
    ~CInfoZip();
    CInfoZip(const CInfoZip&) = delete;
    CInfoZip& operator=(const CInfoZip&) = delete;

    uint32_t BeginUnzip();
    uint32_t BeginZip();
    uint32_t UnzipAll(const char* archive, const char* folder);
    uint32_t UnzipFile(const char* archive, const char* member, const char* folder);
    uint32_t AddFiles(const char* archive, const char* const* names, int32_t count);
    uint32_t CloseArchive();

private:
    uint32_t Begin(uint32_t request);
    uint32_t Send(uint32_t request, const char* const* paths, int32_t count);

    Quillon32Client client_;
    bool bound_ = false;
};
