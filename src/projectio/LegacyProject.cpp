// The readers of the project files written before the chunk form.
#include "projectio/LegacyProject.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/SampleInfo.h"
#include "osal/ProgramText.h"
#include "platform/files/Mmio.h"
#include "projectio/ImportRouter.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRecordBytes.h"
#include "projectio/ZezSourceFiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr LONG kLpLegacyObjectMinSize = 106;  // the oldest object record
constexpr LONG kLpLegacyPointMinSize = 8;     // position and value
constexpr LONG kLpLegacyFileEntrySize = 260;
constexpr LONG kLpPlayListRecordSize = 344;
constexpr LONG kLpMinRate = 1000;
constexpr LONG kLpMaxRate = 1536000;

std::string g_lprefusal;

int32_t LpLe32(const BYTE* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The reading position and what is left of the file, so that counts are checked against the
// bytes that can still follow before anything is allocated for them.
struct LpLegacyInput
{
    HMMIO file;
    int64_t size = 0;
    int64_t at = 0;

    bool Read(void* buffer, LONG count)
    {
        if (count < 0 || at + count > size)
            return false;
        if (mmioRead(file, static_cast<HPSTR>(buffer), count) != count)
            return false;
        at += count;
        return true;
    }
    bool Skip(LONG count)
    {
        std::vector<BYTE> scratch(static_cast<size_t>(count));
        return count == 0 || Read(scratch.data(), count);
    }
    // Whether count records of recordSize bytes can still follow.
    bool Fits(int64_t count, int64_t recordSize) const
    {
        return count >= 0 && recordSize > 0 && count <= (size - at) / recordSize;
    }
};

ProjektInfo* LpRefuse(const char* what, ProjektInfo* projekt = nullptr)
{
    g_lprefusal = what;
    char line[160];
    std::snprintf(line, sizeof line, "Legacy project refused: %s", what);
    halmora::model::Hooks().writeLog(line, 0);
    if (projekt)
        DeleteProjekt(projekt);
    return nullptr;
}

LpLegacyInput LpInputOf(HMMIO file)
{
    LpLegacyInput in{file};
    in.at = mmioSeek(file, 0, SEEK_CUR);
    in.size = mmioSeek(file, 0, SEEK_END);
    mmioSeek(file, static_cast<LONG>(in.at), SEEK_SET);
    return in;
}

// A text of a fixed field, never read beyond the field.
std::string LpFieldText(const BYTE* p, size_t field)
{
    const char* s = reinterpret_cast<const char*>(p);
    return std::string(s, strnlen(s, field));
}

std::vector<SampleInfo*> LpTracksOf(ProjektInfo* projekt, LONG count)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n && static_cast<LONG>(tracks.size()) < count; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

ProjektInfo* LpFindOrImport(const std::string& folder, const std::string& name, int32_t mode)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += name;
    if (ProjektInfo* open = FindProjektByName(path.c_str()))
        return open;
    if (ProjektInfo* imported = ImportFileIntoZez(path.c_str(), 0, mode == 0 ? IMPORT_MODE_WAVE : mode, 1, nullptr, nullptr, nullptr, 0, 0, 0, 0.0))
        return imported;
    return FindProjektByName(path.c_str());
}

// Volume (curve 0) and pan (curve 1) points of an older track.
bool LpReadLegacyPoints(LpLegacyInput& in, LONG count, LONG pointSize, LONG curveId, std::vector<ZezTrackCurve>& curves)
{
    if (count == 0)
        return true;
    if (!in.Fits(count, pointSize))
        return false;
    ZezTrackCurve curve;
    curve.id = curveId;
    std::vector<BYTE> record(static_cast<size_t>(pointSize));
    for (LONG i = 0; i < count; ++i)
    {
        if (!in.Read(record.data(), pointSize))
            return false;
        ZezCurvePoint point;
        point.position = LpLe32(record.data());
        // A point that is no number becomes the centre line.
        point.value = zez_bytes::GetAt<float>(record.data(), record.size(), 4, 0.0f);
        curve.points.push_back(point);
    }
    curves.push_back(std::move(curve));
    return true;
}
} // namespace

const std::string& LastLegacyRefusal() { return g_lprefusal; }

bool LegacyTrackRecordLayout(LONG declaredSize, LONG* recordBytes, LONG* mixerBytes)
{
    *recordBytes = 0;
    *mixerBytes = 0;
    if (declaredSize <= 50)
    {
        *recordBytes = 50;
        return true;
    }
    if (declaredSize > kLegacyMaxRecordSize)
        return false;
    if (declaredSize <= 54)
    {
        *recordBytes = 54;
        return true;
    }
    // 46 + 8 + 8 bytes and then the mixer data: a size below 62 would give it a negative length.
    if (declaredSize < 62)
        return false;
    *recordBytes = 62;
    *mixerBytes = declaredSize - 62;
    return true;
}

ProjektInfo* LoadLegacyZez(HMMIO file, const char* path, int32_t /*legacyMode*/)
{
    g_lprefusal.clear();
    if (!file || !path)
        return LpRefuse("no file");
    LpLegacyInput in = LpInputOf(file);
    BYTE header[40];
    if (!in.Read(header, sizeof header))
        return LpRefuse("short header");
    const LONG trackSize = LpLe32(header + 8);   // file offset 16
    const LONG pointSize = LpLe32(header + 12);  // 20
    const LONG objectSize = LpLe32(header + 16); // 24
    const LONG tracks = LpLe32(header + 24);     // 32
    const int64_t length = LpLe32(header + 28);  // 36, sign-extended
    const LONG files = LpLe32(header + 32);      // 40
    const LONG rate = LpLe32(header + 36);       // 44
    if (tracks > kLegacyMaxTracks)
    {
        char text[160];
        std::snprintf(text, sizeof text, "This version of %s supports a maximum of %d tracks!",
                      GetProgramText(179, "Halmora"), kLegacyMaxTracks - 1);
        MessageBoxText(text, 0);
        return LpRefuse("too many tracks");
    }
    LONG recordBytes = 0, mixerBytes = 0;
    if (tracks < 0 || !LegacyTrackRecordLayout(trackSize, &recordBytes, &mixerBytes))
        return LpRefuse("track record size");
    if (pointSize < kLpLegacyPointMinSize || pointSize > kLegacyMaxRecordSize)
        return LpRefuse("curve point size");
    if (objectSize < kLpLegacyObjectMinSize || objectSize > kLegacyMaxRecordSize)
        return LpRefuse("object record size");
    if (length < 0 || rate < kLpMinRate || rate > kLpMaxRate)
        return LpRefuse("length or sample rate");
    if (!in.Fits(files, kLpLegacyFileEntrySize) || !in.Fits(tracks, recordBytes + mixerBytes))
        return LpRefuse("counts beyond the end of the file");

    ProjektInfo* projekt = NewZezProjektWithTracks(length, rate, tracks, 0, path);
    if (!projekt)
        return LpRefuse("no project");
    projekt->pi_Tempo = 120.0;
    projekt->pi_TicksPerBeat = 384;

    // The file table: each entry becomes an open wave project, found by the entry's index.
    std::vector<ProjektInfo*> sources(static_cast<size_t>(files), nullptr);
    BYTE entry[kLpLegacyFileEntrySize];
    for (LONG i = 0; i < files; ++i)
    {
        if (!in.Read(entry, sizeof entry))
            return LpRefuse("short file table", projekt);
        const uint16_t kind = static_cast<uint16_t>(entry[258] | entry[259] << 8);
        if (kind != 0 && kind != 1 && kind != 3)
            continue;
        sources[static_cast<size_t>(i)] =
            LpFindOrImport(LpFieldText(entry, 130), LpFieldText(entry + 130, 128), kind == 1 ? 1 : 2);
    }

    std::vector<BYTE> record(static_cast<size_t>(recordBytes + mixerBytes));
    std::vector<BYTE> object(static_cast<size_t>(objectSize));
    int32_t leftOut = 0;
    for (SampleInfo* track : LpTracksOf(projekt, tracks))
    {
        if (!in.Read(record.data(), static_cast<LONG>(record.size())))
            return LpRefuse("short track record", projekt);
        const LONG objects = LpLe32(record.data());
        const LONG volumePoints = LpLe32(record.data() + 4);
        const LONG panPoints = recordBytes > 50 ? LpLe32(record.data() + 50) : 0;
        const std::string name = LpFieldText(record.data() + 16, 30);
        if (!name.empty())
            SetZezTrackName(track, name.c_str());
        if (!in.Fits(objects, objectSize))
            return LpRefuse("object count", projekt);
        for (LONG o = 0; o < objects; ++o)
        {
            if (!in.Read(object.data(), objectSize))
                return LpRefuse("short object record", projekt);
            const uint16_t index = static_cast<uint16_t>(object[30] | object[31] << 8);
            ProjektInfo* source = index < sources.size() ? sources[index] : nullptr;
            bool available = true;
            if (!source || !CreateLegacyObject(projekt, track, object.data(), objectSize, source, &available))
            {
                if (available && source)
                    return LpRefuse("object refused", projekt);
                ++leftOut;
            }
        }
        std::vector<ZezTrackCurve> curves;
        if (!LpReadLegacyPoints(in, volumePoints, pointSize, ZEZ_CURVE_VOLUME, curves) ||
            !LpReadLegacyPoints(in, panPoints, pointSize, ZEZ_CURVE_PAN, curves))
            return LpRefuse("curve points", projekt);
        if (!curves.empty())
            SetZezTrackCurves(track, curves);
    }
    if (leftOut)
    {
        char line[96];
        std::snprintf(line, sizeof line, "Legacy project: %d objects left out", leftOut);
        halmora::model::Hooks().writeLog(line, 0);
    }
    return projekt;
}

ProjektInfo* LoadLegacyPlayList(HMMIO file, const char* path, int32_t /*legacyMode*/)
{
    g_lprefusal.clear();
    if (!file || !path)
        return LpRefuse("no file");
    LpLegacyInput in = LpInputOf(file);
    BYTE word[4];
    if (!in.Read(word, 4))
        return LpRefuse("short track count");
    LONG tracks = LpLe32(word);
    if (tracks != 1 && tracks != 2 && tracks != 4 && tracks != 8)
        tracks = 2; // the previous new-project request's count
    if (!in.Read(word, 4))
        return LpRefuse("short length");
    const int64_t length = LpLe32(word);
    if (length < 0)
        return LpRefuse("length");
    ProjektInfo* projekt = NewZezProjektWithTracks(length, 22050, tracks, 0, path);
    if (!projekt)
        return LpRefuse("no project");
    projekt->pi_Tempo = 120.0;
    projekt->pi_TicksPerBeat = 384;
    BYTE record[kLpPlayListRecordSize];
    int32_t leftOut = 0;
    for (SampleInfo* track : LpTracksOf(projekt, tracks))
    {
        if (!in.Read(word, 4))
            return LpRefuse("short object count", projekt);
        const LONG objects = LpLe32(word);
        if (!in.Fits(objects, kLpPlayListRecordSize))
            return LpRefuse("object count", projekt);
        for (LONG o = 0; o < objects; ++o)
        {
            if (!in.Read(record, sizeof record))
                return LpRefuse("short object record", projekt);
            const bool stereo = (record[17] & 0x80) != 0;
            ProjektInfo* source =
                LpFindOrImport(LpFieldText(record + 84, 130), LpFieldText(record + 214, 130), stereo ? 2 : 1);
            bool available = true;
            if (!source || !CreatePlayListObject(track, record, source, &available))
                ++leftOut;
        }
    }
    if (!in.Read(word, 4))
        return LpRefuse("short sample rate", projekt);
    const LONG rate = LpLe32(word);
    if (rate >= kLpMinRate && rate <= kLpMaxRate)
        projekt->pi_SampleRate = rate;
    if (leftOut)
    {
        char line[96];
        std::snprintf(line, sizeof line, "Legacy playlist: %d objects left out", leftOut);
        halmora::model::Hooks().writeLog(line, 0);
    }
    return projekt;
}
