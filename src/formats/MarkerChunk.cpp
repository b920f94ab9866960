#include "formats/MarkerChunk.h"

#include "formats/MarkerRecords.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/store/RiffAccess.h"
#include "model/store/seams/DiscServices.h"
#include "platform/base/WinFormat.h"
#include "platform/files/CodePage.h"
#include "platform/files/FileApi.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <strings.h>
#include <vector>

namespace markerchunk_detail
{
constexpr DWORD kIdR64m = mmioFOURCC('r', '6', '4', 'm');
constexpr DWORD kFlagMarker = 0x1;
constexpr DWORD kFlagNumber = 0x8;
constexpr DWORD kFlagWide = 0x10;
constexpr DWORD kCdTrackFlags = 0x1E00;
constexpr DWORD kFolderDiffers = 0x80000;
// The fixed 16 bytes that name this program as the writer of an "r64m" record: a record with
// them carries this program's CD-track flags.
constexpr BYTE kR64mWriterId[16] = {'H', 'a', 'l', 'm', 'o', 'r', 'a', ' ', 'r', '6', '4', 'm', 0, 0, 0, 1};

std::mutex g_folderMutex;
std::map<int32_t, std::string> g_lastFolders; // by group

// The group a file kind stores its folder in; -1 for kinds that store nothing.
int32_t GroupOfKind(int32_t kind)
{
    if (kind >= 1 && kind <= 11)
        return 1;
    if ((kind >= 12 && kind <= 16) || (kind >= 19 && kind <= 28))
        return 12;
    if (kind == 29 || kind == 44)
        return 29;
    if (kind == 31 || kind == 32)
        return 31;
    if (kind >= 33 && kind <= 42)
        return 33;
    if (kind == 43 || kind == 149)
        return kind;
    return -1;
}

void Put32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
} // namespace markerchunk_detail

namespace mcd = markerchunk_detail;

int32_t WriteR64mChunk(ProjektInfo* projekt, HANDLE file, bool patcher)
{
    if (!projekt || !file)
        return 0;
    std::vector<const MarkerListEntry*> markers;
    for (ListNode* n = GetHead(&projekt->pi_Markers[0]); n; n = GetSucc(n))
        if (IsCueExportMarker(static_cast<const MarkerListEntry*>(n), patcher))
            markers.push_back(static_cast<const MarkerListEntry*>(n));
    if (markers.empty())
        return 0;
    std::vector<BYTE> chunk(8 + kR64mRecordBytes * markers.size(), 0);
    std::memcpy(chunk.data(), "r64m", 4);
    mcd::Put32(chunk.data() + 4, static_cast<uint32_t>(kR64mRecordBytes * markers.size()));
    BYTE* r = chunk.data() + 8;
    for (const MarkerListEntry* m : markers)
    {
        mcd::Put32(r, mcd::kFlagMarker);
        std::memcpy(r + 4, &m->mle_Position, 8);
        if (m->mle_Name)
            std::memcpy(r + 28, m->mle_Name, std::min<size_t>(std::strlen(m->mle_Name), 255));
        std::memcpy(r + 288, mcd::kR64mWriterId, 16);
        mcd::Put32(r + 304, m->mle_Flags);
        r += kR64mRecordBytes;
    }
    DWORD written = 0;
    return WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) && written == chunk.size() ? 1 : -1;
}

int32_t ReadR64mChunk(ProjektInfo* projekt, HANDLE file, int64_t length)
{
    const int64_t count = length / kR64mRecordBytes;
    if (!projekt || !file || count <= 0)
        return 0;
    int32_t made = 0;
    bool ours = false;
    for (int64_t i = 0; i < count; ++i)
    {
        BYTE r[kR64mRecordBytes];
        DWORD got = 0;
        if (!ReadFile(file, r, kR64mRecordBytes, &got, nullptr) || got != kR64mRecordBytes)
            break;
        DWORD flags;
        std::memcpy(&flags, r, 4);
        if (!(flags & mcd::kFlagMarker))
            continue;
        int64_t position;
        std::memcpy(&position, r + 4, 8);
        char name[257] = {};
        if (flags & mcd::kFlagWide)
            WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const WCHAR*>(r + 28), 128, name, 256, nullptr, nullptr);
        else if (!(flags & mcd::kFlagNumber))
            std::memcpy(name, r + 28, 255);
        name[256] = 0;
        MarkerListEntry* marker = halmora::formats::AddImportedMarker(projekt, position, (flags & mcd::kFlagNumber) ? "" : name);
        if (!marker)
            continue;
        int32_t number = -1;
        if (flags & mcd::kFlagNumber)
            std::memcpy(&number, r + 284, 4);
        marker->mle_Number = number;
        if (std::memcmp(r + 288, mcd::kR64mWriterId, 16) == 0)
        {
            DWORD stored;
            std::memcpy(&stored, r + 304, 4);
            marker->mle_Flags |= stored & mcd::kCdTrackFlags;
            ours = true;
        }
        ++made;
    }
    if (ours)
        halmora::seams::Disc().sortMarkersAndNumberCdTracks(projekt);
    return made > 0 ? 1 : 0;
}

void SetLastUsedPath(int32_t kind, ProjektInfo* projekt, const char* path)
{
    char current[MAX_PATH] = {};
    if (!path)
    {
        if (!getcwd(current, sizeof current))
            return;
        path = current;
    }
    if (projekt && projekt->pi_Kind != PI_KIND_ZEZ && projekt->pi_Linked && projekt->pi_Linked->pi_Kind == PI_KIND_ZEZ)
        projekt = projekt->pi_Linked;
    if ((kind == 29 || kind == 44) && projekt)
    {
        if (strcasecmp(path, projekt->pi_Folder) == 0)
        {
            projekt->pi_Flags &= ~mcd::kFolderDiffers;
            return;
        }
        projekt->pi_Flags |= mcd::kFolderDiffers;
    }
    else if (kind == 43 && projekt && projekt->pi_Kind == PI_KIND_ZEZ)
    {
        halmora::Format(projekt->pi_RecordFolder, sizeof projekt->pi_RecordFolder, "%s", path);
        const size_t n = std::strlen(projekt->pi_RecordFolder);
        if (n && projekt->pi_RecordFolder[n - 1] != '/' && n + 1 < sizeof projekt->pi_RecordFolder)
            std::strcat(projekt->pi_RecordFolder, "/");
        return;
    }
    else if (projekt && ((kind >= 12 && kind <= 16) || (kind >= 19 && kind <= 28) || kind == 31 || kind == 32))
        return; // these kinds keep the folder only when no project is given
    const int32_t group = mcd::GroupOfKind(kind);
    if (group < 0)
        return;
    std::lock_guard<std::mutex> lock(mcd::g_folderMutex);
    mcd::g_lastFolders[group] = std::string(path).substr(0, MAX_PATH - 1);
}

std::string GetLastUsedPath(int32_t kind)
{
    const int32_t group = mcd::GroupOfKind(kind);
    std::lock_guard<std::mutex> lock(mcd::g_folderMutex);
    auto it = mcd::g_lastFolders.find(group);
    return it == mcd::g_lastFolders.end() ? std::string() : it->second;
}

void GetProjectFolder(ProjektInfo* projekt, char* out)
{
    if (!out)
        return;
    out[0] = 0;
    if (!projekt)
        return;
    halmora::Format(out, MAX_PATH, "%s", projekt->pi_Folder);
    const size_t n = std::strlen(out);
    if (n && out[n - 1] != '/' && n + 1 < static_cast<size_t>(MAX_PATH))
        std::strcat(out, "/");
}

int32_t GetFirstTrackChannelCount(ProjektInfo* projekt)
{
    AudioReader2* reader = GetFirstTrackAudioReader(projekt);
    AudioFormatInfo info{};
    return reader && reader->GetFormat(&info, 0) == S_OK ? info.format.nChannels : 0;
}
