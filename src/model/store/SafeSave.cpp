#include "model/store/SafeSave.h"

#include "model/base/ModelHooks.h"
#include "platform/files/FileApi.h"
#include "platform/files/LastError.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

std::string SafeSaveTemporaryName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t titleStart = slash == std::string::npos ? 0 : slash + 1;
    if (dot == std::string::npos || dot <= titleStart)
        return path + "~";
    return path.substr(0, dot) + "~" + path.substr(dot);
}

namespace
{
bool SsIsReadOnlyFile(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_READONLY);
}

const char* SsCause(const char* path, DWORD error)
{
    switch (error)
    {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "The disk is full.";
    case ERROR_ACCESS_DENIED:
        return SsIsReadOnlyFile(path) ? "The file is read-only." : "There is no write access to this folder.";
    case ERROR_WRITE_PROTECT: return "The drive is write-protected.";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "The folder does not exist.";
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_NAME: return "The name is too long or not valid.";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return "The file is in use.";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "There is not enough memory.";
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE: return "The drive reported an error while writing.";
    default: return nullptr;
    }
}

// The error of a step that failed; a step that failed without a file error still failed.
DWORD SsErrorOf(DWORD error) { return error != ERROR_SUCCESS ? error : ERROR_WRITE_FAULT; }
} // namespace

std::string SaveFailureText(const char* path, DWORD error)
{
    char text[MAX_PATH + 160];
    if (const char* cause = SsCause(path, error))
        std::snprintf(text, sizeof text, "Can't save the file:\n%s\n\n%s", path ? path : "", cause);
    else
        std::snprintf(text, sizeof text, "Can't save the file:\n%s\n\nThe file could not be written (error %u).",
                      path ? path : "", static_cast<unsigned>(error));
    return text;
}

void ReportSaveFailure(const char* path, DWORD error)
{
    const std::string text = SaveFailureText(path, error);
    halmora::model::Hooks().writeLog(text.c_str(), 0);
    halmora::model::Hooks().messageBox(text.c_str());
}

int32_t SaveFileSafely(const char* path, const SafeSaveSteps& steps, bool report)
{
    if (!path || !*path || !steps.write)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string temporary = SafeSaveTemporaryName(path);
    DWORD error = ERROR_SUCCESS;
    bool ok = true;
    if (temporary.size() >= MAX_PATH)
    {
        ok = false;
        error = ERROR_FILENAME_EXCED_RANGE;
    }
    else if (SsIsReadOnlyFile(path))
    {
        // The rename would replace a file the user made read-only: refused before anything is
        // written, as a write into the file would be.
        ok = false;
        error = ERROR_ACCESS_DENIED;
    }
    if (ok)
    {
        // A leftover of a save that was killed goes first, so that no writer appends to it.
        DeleteFileA(temporary.c_str());
        SetLastError(ERROR_SUCCESS);
        ok = steps.write(temporary.c_str());
        error = GetLastError();
        if (ok && GetFileAttributesA(temporary.c_str()) == INVALID_FILE_ATTRIBUTES)
        {
            ok = false;
            error = GetLastError();
        }
    }
    // The new file keeps the permissions of the one it replaces.
    struct stat old{};
    if (ok && ::stat(path, &old) == 0 && S_ISREG(old.st_mode) && ::chmod(temporary.c_str(), old.st_mode & 07777) != 0)
    {
        ok = false;
        error = ERROR_ACCESS_DENIED;
    }
    if (ok && steps.beforeReplace)
    {
        SetLastError(ERROR_SUCCESS);
        ok = steps.beforeReplace(temporary.c_str());
        error = GetLastError();
    }
    // Write-through: the temporary file's data is flushed before the rename, the folder after it.
    if (ok && !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        ok = false;
        error = GetLastError();
    }
    if (ok)
        return 1;
    error = SsErrorOf(error);
    if (temporary.size() < MAX_PATH)
        DeleteFileA(temporary.c_str());
    if (report)
        ReportSaveFailure(path, error);
    SetLastError(error);
    return 0;
}

int32_t SaveBytesSafely(const char* path, const void* bytes, size_t size, bool report)
{
    SafeSaveSteps steps;
    steps.write = [bytes, size](const char* temporary)
    {
        HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        bool written = true;
        const auto* p = static_cast<const BYTE*>(bytes);
        for (size_t done = 0; written && done < size;)
        {
            const DWORD part = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
            DWORD put = 0;
            written = WriteFile(file, p + done, part, &put, nullptr) && put == part;
            done += put;
        }
        const DWORD error = GetLastError();
        const bool closed = CloseHandle(file) != FALSE;
        if (!written)
            SetLastError(error);
        return written && closed;
    };
    return SaveFileSafely(path, steps, report);
}
