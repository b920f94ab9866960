#include "projectio/ProjectFileUtils.h"

#include "platform/files/Mmio.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezRecordBytes.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
using zez_bytes::Get;
using zez_bytes::Put;

std::string g_pfuSearchPath;

constexpr DWORD kPfuWaveHeaderSize = 824;

struct PfuVersionRow
{
    LONG line, minor, sub, build, revision;
};
constexpr PfuVersionRow kPfuVersionTable[] = {
    {14, 2, 0, 0, 0}, {15, 2, 5, 0, 0}, {16, 3, 0, 0, 0}, {17, 9, 0, 0, 0}, {17, 9, 0, 1, 0},
    {16, 3, 5, 0, 0}, {19, 1, 0, 0, 0}, {18, 2, 0, 0, 0}, {14, 3, 5, 0, 0}, {15, 3, 5, 0, 0},
    {20, 1, 0, 0, 0}, {25, 3, 0, 0, 0}, {21, 2, 0, 0, 0}, {27, 0, 0, 0, 0},
};

bool PfuRead(HMMIO file, void* buffer, LONG size)
{
    return size == 0 || mmioRead(file, static_cast<HPSTR>(buffer), size) == size;
}

// Reads min(chunk, size) bytes over record.
bool PfuReadOver(HMMIO file, const MMCKINFO& ck, std::vector<BYTE>& record)
{
    return PfuRead(file, record.data(), static_cast<LONG>(std::min<size_t>(ck.cksize, record.size())));
}

int32_t PfuCompareWords(uint32_t word12, uint32_t word16, uint32_t given12, uint32_t given16)
{
    if (word12 != given12)
        return static_cast<int32_t>(word12 - given12);
    return static_cast<int32_t>(word16 - given16);
}

void PfuCopyText(BYTE* slot, size_t shortAt, size_t shortSize, size_t longAt, size_t longSize)
{
    char* longText = reinterpret_cast<char*>(slot + longAt);
    if (longText[0])
        return;
    const char* shortText = reinterpret_cast<const char*>(slot + shortAt);
    size_t n = strnlen(shortText, shortSize);
    n = std::min(n, longSize - 1);
    std::memcpy(longText, shortText, n);
    longText[n] = 0;
}
} // namespace

int64_t ReadProjectFileHeader(const char* path, HMMIO file, int what, void* headerOut)
{
    (void)path;
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return 0;
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 0;
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &form, 0) == MMSYSERR_NOERROR)
    {
        if (ck.ckid == MakeZezId("SZEZ"))
        {
            ZezHeader h = ZezHeaderDefaults();
            h.zh_FormatCode = 9;
            std::vector<BYTE> bytes(sizeof h);
            std::memcpy(bytes.data(), &h, sizeof h);
            if (!PfuReadOver(file, ck, bytes))
                return 0;
            if (headerOut)
                std::memcpy(headerOut, bytes.data(), bytes.size());
            return what == PFH_TRACKS ? Get<LONG>(bytes, 8, 2) : 1;
        }
        if (ck.ckid == MakeZezId("SRAP") || ck.ckid == MakeZezId("SHDP"))
        {
            std::vector<BYTE> bytes(kPfuWaveHeaderSize, 0);
            Put<int64_t>(bytes, 0, 44100);
            Put<LONG>(bytes, 8, 1);
            Put<LONG>(bytes, 20, 9);
            Put<LONG>(bytes, 24, 44100);
            if (!PfuReadOver(file, ck, bytes))
                return 0;
            if (ck.ckid == MakeZezId("SRAP"))
                return what == PFH_TRACKS ? Get<LONG>(bytes, 8, 1) : 1;
            g_pfuSearchPath.clear();
            if (ck.cksize == kPfuWaveHeaderSize)
                g_pfuSearchPath.assign(zez_bytes::GetText(bytes, 40, 260).data());
            switch (what)
            {
            case PFH_TRACKS: return Get<LONG>(bytes, 8, 1);
            case PFH_STORAGE: return Get<DWORD>(bytes, 28, 0);
            case PFH_LENGTH: return Get<int64_t>(bytes, 0, 44100);
            default: return 1;
            }
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            break;
    }
    return 0;
}

const std::string& GetRememberedSearchPath() { return g_pfuSearchPath; }

void UpgradeFileRecordTexts(BYTE* slot)
{
    if (!slot)
        return;
    PfuCopyText(slot, 0, 130, 1520, 260);
    PfuCopyText(slot, 130, 98, 1780, 256);
    PfuCopyText(slot, 228, 30, 2036, 260);
}

int ReadFirstObjectAndFile(HMMIO file, std::string* firstPath, std::vector<BYTE>* objectRecord)
{
    if (!file || mmioSeek(file, 0, SEEK_SET) != 0)
        return 0;
    MMCKINFO form{};
    form.fccType = ZEZ_FORM;
    if (mmioDescend(file, &form, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return 1;
    bool haveObject = false, havePath = false;
    MMCKINFO list{};
    while (mmioDescend(file, &list, &form, 0) == MMSYSERR_NOERROR)
    {
        const bool objs = list.ckid == FOURCC_LIST && list.fccType == ZEZ_ID_OBJECTS && !haveObject;
        const bool phys = list.ckid == FOURCC_LIST && list.fccType == MakeZezId("phys") && !havePath;
        MMCKINFO ck{};
        while ((objs || phys) && mmioDescend(file, &ck, &list, 0) == MMSYSERR_NOERROR)
        {
            if (objs && ck.ckid == ZEZ_ID_OBJECT_RECORD)
            {
                std::vector<BYTE> record(ZEZ_OBJECT_RECORD_SIZE, 0);
                if (!PfuReadOver(file, ck, record))
                    return 0;
                if (objectRecord)
                    *objectRecord = std::move(record);
                haveObject = true;
                break;
            }
            if (phys && ck.ckid == MakeZezId("file"))
            {
                std::vector<BYTE> slot(FILE_RECORD_SLOT_SIZE + 1, 0);
                Put<double>(slot, 1208, -1.0);
                slot.resize(FILE_RECORD_SLOT_SIZE);
                if (!PfuReadOver(file, ck, slot))
                    return 0;
                slot.push_back(0);
                UpgradeFileRecordTexts(slot.data());
                Put<uint16_t>(slot, 780, 0);
                if (firstPath)
                {
                    std::string folder = zez_bytes::GetText(slot, 1520, 260).data();
                    std::string name = zez_bytes::GetText(slot, 1780, 256).data();
                    if (!folder.empty() && folder.back() != '/')
                        folder += '/';
                    *firstPath = folder + name;
                }
                havePath = true;
                break;
            }
            if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
                break;
        }
        if (mmioAscend(file, &list, 0) != MMSYSERR_NOERROR)
            break;
    }
    return 1;
}

int GetObjectFileLength(const char* path, int64_t* length)
{
    if (!path || !length || std::strlen(path) >= MAX_PATH)
        return 0;
    char name[MAX_PATH + 1];
    std::snprintf(name, sizeof name, "%s", path);
    HMMIO file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!file)
        return 0;
    std::vector<BYTE> record;
    const int ok = ReadFirstObjectAndFile(file, nullptr, &record);
    mmioClose(file, 0);
    if (!ok)
        return 0;
    if (record.empty())
        record.assign(ZEZ_OBJECT_RECORD_SIZE, 0);
    *length = static_cast<int64_t>(Get<DWORD>(record, 12, 0)) - static_cast<int64_t>(Get<DWORD>(record, 8, 0));
    return 1;
}

int32_t CompareFileVersion(const BYTE* record, LONG line, LONG minor, LONG sub, LONG build, LONG revision)
{
    if (!record)
        return 0;
    LONG recordLine;
    uint32_t word12, word16;
    std::memcpy(&recordLine, record, 4);
    std::memcpy(&word12, record + 12, 4);
    std::memcpy(&word16, record + 16, 4);
    if (recordLine == 0)
        return 0;
    if (recordLine <= 13 || word12 == 0)
        return recordLine - line;
    const uint32_t given12 = (static_cast<uint32_t>(minor) << 16) | static_cast<uint32_t>(sub);
    const uint32_t given16 = (static_cast<uint32_t>(build) << 16) | static_cast<uint32_t>(revision);
    if (recordLine == line)
        return PfuCompareWords(word12, word16, given12, given16);
    const PfuVersionRow* begin = std::begin(kPfuVersionTable);
    const PfuVersionRow* end = std::end(kPfuVersionTable);
    const PfuVersionRow* row = std::find_if(begin, end, [&](const PfuVersionRow& r) {
        return r.line == line && r.minor == minor && r.sub == sub && r.build == build && r.revision == revision;
    });
    if (row == end)
        return 0;
    const PfuVersionRow* match = std::find_if(row, end, [&](const PfuVersionRow& r) { return r.line == recordLine; });
    if (match == end)
        return -1;
    const int32_t difference =
        PfuCompareWords(word12, word16, (static_cast<uint32_t>(match->minor) << 16) | static_cast<uint32_t>(match->sub),
                        (static_cast<uint32_t>(match->build) << 16) | static_cast<uint32_t>(match->revision));
    return difference == 0 ? 1 : difference;
}

int IsEdlPath(const char* path)
{
    if (!path)
        return 0;
    const size_t n = std::strlen(path);
    return n > 3 && strcasecmp(path + n - 4, ".EDL") == 0 ? 1 : 0;
}

LONG ChooseValue(LONG flag, LONG value) { return value == 0 && flag != 0 ? flag : value; }

std::vector<BYTE> SurroundSetupDefaults()
{
    std::vector<BYTE> r(SURROUND_SETUP_SIZE, 0);
    const LONG order1[] = {1, 4, 5, 2, 3};
    for (int i = 0; i < 5; ++i)
        Put<LONG>(r, 3636 + 4 * i, order1[i]);
    const LONG values[] = {25756, 25700, 40092, 40036, 25600, 16777216};
    for (int i = 0; i < 6; ++i)
        Put<LONG>(r, 3760 + 4 * i, values[i]);
    for (int i = 0; i < 5; ++i)
        Put<LONG>(r, 3892 + 4 * i, i + 1);
    const float angles[] = {-30.0f, 30.0f, -110.0f, 110.0f};
    for (int i = 0; i < 4; ++i)
        Put<float>(r, 4016 + 4 * i, angles[i]);
    std::memcpy(r.data() + 4272, "5_1 ITU", 7);
    return r;
}

std::vector<BYTE> MakeEffectContext(LONG kind, LONG a, LONG b, LONG c, LONG d)
{
    std::vector<BYTE> r(56, 0);
    Put<LONG>(r, 0, kind);
    Put<LONG>(r, 4, a);
    Put<LONG>(r, 8, b);
    Put<LONG>(r, 12, c);
    Put<LONG>(r, 16, d);
    Put<LONG>(r, 28, -1);
    Put<LONG>(r, 48, 1);
    return r;
}
