// Saving a project file without ever damaging the existing one.
#include "projectio/ZezFile.h"

#include "model/store/SafeSave.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/ProjectLock.h"
#include "projectio/ZezFormat.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
bool ZsWrite(ProjektInfo* projekt, const char* written, const char* targetPath, DWORD options)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", written);
    // A large project is tens of megabytes: a 1 MB buffer keeps the writes few.
    MMIOINFO info{};
    info.cchBuffer = 1 << 20;
    HMMIO file = mmioOpenA(name, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_EXCLUSIVE | MMIO_ALLOCBUF);
    if (!file)
        return false;
    int ok = SaveZez(projekt, targetPath, file, 1, options);
    // A close that cannot write the buffer is a failed save as well.
    return mmioClose(file, 0) == MMSYSERR_NOERROR && ok;
}

int ZsCheckType(const std::string& path)
{
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!file)
        return FT_NOT_LOADABLE;
    int type = CheckFile(file, path.c_str(), 1, 0, 0);
    if (file && type == FT_PROJECT)
    {
        // The form must also cover exactly the whole file: a file cut short is not complete.
        MMCKINFO form{};
        form.fccType = MakeZezId("QOLF");
        LONG size = mmioSeek(file, 0, SEEK_END);
        mmioSeek(file, 0, SEEK_SET);
        if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR ||
            static_cast<int64_t>(form.dwDataOffset) + form.cksize + (form.cksize & 1) != size)
            type = FT_NOT_LOADABLE;
    }
    if (file)
        mmioClose(file, 0);
    return type;
}
} // namespace

int SaveZezFile(ProjektInfo* projekt, const char* path, DWORD saveOptions)
{
    if (!projekt || !path || std::strlen(path) >= MAX_PATH)
        return 0;
    // A new file goes through the "~" file too: a save that fails part-way never leaves a
    // half-written file under the project's name.
    SafeSaveSteps steps;
    steps.write = [&](const char* temporary) { return ZsWrite(projekt, temporary, path, saveOptions); };
    steps.beforeReplace = [&](const char* temporary)
    {
        if (ZsCheckType(temporary) != FT_PROJECT)
        {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        // The project stays locked through the save: the new file takes the lock before it
        // replaces the old one (a file that cannot be locked is still saved; the lock stays on
        // the old file until the project is closed).
        MoveProjectLockToNewFile(projekt, temporary, path);
        return true;
    };
    return SaveFileSafely(path, steps) ? 1 : 0;
}
