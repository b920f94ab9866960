// The RIFF form of effect settings: writing and reading one effect's "AFXE" list, a chain's
// members inside it, and the "AUFX" list of an effect array.
#include "effects/AudioEffChain.h"
#include "effects/BuiltinWrappers.h"
#include "effects/EffectSettings.h"
#include "effects/EffectSettingsUpgrades.h"
#include "model/base/ModelHooks.h"
#include "platform/base/WinFormat.h"
#include "projectio/ProjectFileUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fxchunks_detail
{
// A nested chain deeper than this, or more effects than this in one read, is damage: the read
// fails instead of exhausting the stack or the memory.
constexpr int32_t kMaxNesting = 32;
constexpr int32_t kMaxEffectsPerRead = 65536;
thread_local int32_t g_readDepth = 0;
thread_local int32_t g_readEffects = 0;

EffectRiffFile* AsFile(void* file)
{
    return static_cast<EffectRiffFile*>(file);
}

bool WriteChunk(EffectRiffFile& file, FOURCC id, const void* data, int32_t size)
{
    MMCKINFO ck{};
    ck.ckid = id;
    return file.CreateChunk(&ck, 0) == MMSYSERR_NOERROR && (size == 0 || file.Write(data, size) == size) &&
           file.Ascend(&ck) == MMSYSERR_NOERROR;
}

bool CreateList(EffectRiffFile& file, MMCKINFO& list, FOURCC type)
{
    list = MMCKINFO{};
    list.fccType = type;
    return file.CreateChunk(&list, MMIO_CREATELIST) == MMSYSERR_NOERROR;
}

bool IsList(const MMCKINFO& ck, FOURCC type)
{
    return ck.ckid == FOURCC_LIST && ck.fccType == type;
}

// A record of at most `capacity` bytes from a chunk of `size` bytes: good when the whole chunk
// or the whole record was read.
bool ReadRecord(EffectRiffFile& file, uint32_t size, void* record, int32_t capacity)
{
    const int32_t want = size == 0 ? capacity : static_cast<int32_t>(std::min<uint32_t>(size, capacity));
    const LONG got = file.Read(record, want);
    return got == capacity || (got >= 0 && static_cast<uint32_t>(got) == size);
}

// `size` bytes read in steps, so that a size the file does not hold allocates no more than
// the file has.
bool ReadBytes(EffectRiffFile& file, int32_t size, std::vector<uint8_t>& bytes)
{
    constexpr int32_t kStep = 1 << 16;
    bytes.clear();
    while (static_cast<int32_t>(bytes.size()) < size)
    {
        const int32_t part = std::min(kStep, size - static_cast<int32_t>(bytes.size()));
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(part));
        if (file.Read(bytes.data() + at, part) != part)
            return false;
    }
    return true;
}

// A name cut to at most `bytes` bytes on a character boundary.
void CopyName(char* target, size_t capacity, const char* name, size_t bytes)
{
    std::memset(target, 0, capacity);
    if (name == nullptr)
        return;
    size_t n = std::min(std::strlen(name), bytes);
    while (n > 0 && n < std::strlen(name) && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(target, name, n);
}

bool IsFftSizeBuffer(int32_t id)
{
    return (id >= 11 && id <= 16) || id == 50 || id == 51;
}

// The buffer class a stored block kind belongs to: 2 plain, 5, 8 text (defaults one above).
int32_t KindClass(int32_t kind)
{
    switch (kind)
    {
    case 2: case 3: return 2;
    case 5: case 6: return 5;
    case 8: case 9: return 8;
    default: return -1;
    }
}

int32_t BufferClass(const CAEDataBuffer& b)
{
    return b.type == 5 || b.type == 8 ? b.type : 2;
}

// Counts one more effect of the read in progress; false past the limit.
bool CountReadEffect()
{
    return ++g_readEffects <= kMaxEffectsPerRead;
}

// "no effect" that keeps the stored list of an effect this program cannot create.
class CKeptSettingsEffect final : public CNULLEffect
{
public:
    explicit CKeptSettingsEffect(std::vector<uint8_t> list) : list_(std::move(list)) {}
    const std::vector<uint8_t>& List() const { return list_; }
    int32_t WriteSettingsChunk(void* fileP, uint32_t, int32_t) override
    {
        EffectRiffFile* file = AsFile(fileP);
        if (file == nullptr || list_.size() < 4)
            return 0;
        FOURCC type = 0;
        std::memcpy(&type, list_.data(), 4);
        MMCKINFO list{};
        const LONG rest = static_cast<LONG>(list_.size() - 4);
        return CreateList(*file, list, type) && (rest == 0 || file->Write(list_.data() + 4, rest) == rest) &&
                       file->Ascend(&list) == MMSYSERR_NOERROR
                   ? 1
                   : 0;
    }

protected:
    IAudioEffect* CloneNew() override { return new CKeptSettingsEffect(list_); }

private:
    std::vector<uint8_t> list_;
};
} // namespace fxchunks_detail

using namespace fxchunks_detail;

int32_t GetEffectSettingsVersion()
{
    return 192000000 + GetSoftwareVersion();
}

IAudioEffect* CreateKeptSettingsEffect(std::vector<uint8_t> effectList)
{
    return new CKeptSettingsEffect(std::move(effectList));
}

const std::vector<uint8_t>* GetKeptSettings(IAudioEffect* effect)
{
    const auto* kept = dynamic_cast<const CKeptSettingsEffect*>(effect);
    return kept != nullptr ? &kept->List() : nullptr;
}

// ---- writing -----------------------------------------------------------------------------

void CAudioEffect::FillSettingsHeader(EffectSettingsHeader& h, int32_t version)
{
    h.version = version;
    h.count = GetParameterCount();
    h.type = GetEffectType() | (TestEffectFlags(AE_EFFECT_CREATE_36) ? 0x10000000 : 0);
    h.mode = (GetMode() & ~uint32_t{AE_MODE_EDITOR_OPEN}) | (IsEditorVisible(nullptr) ? uint32_t{AE_MODE_EDITOR_OPEN} : 0u);
    h.flags = SetEffectFlags(0);
    if (QueryCapability(0) != 0)
    {
        // The position is taken from the open window; storing it may mark the effect modified.
        StoreEditorPosition(static_cast<int32_t>(0x80000000u), static_cast<int32_t>(0x80000000u));
        GetEditorPosition(&h.editorX, &h.editorY);
        const uint32_t now = SetEffectFlags(0);
        if ((now ^ h.flags) == 0x8000u)
            h.flags = now;
    }
}

void CAudioEffChain::FillSettingsHeader(EffectSettingsHeader& h, int32_t version)
{
    h.version = version;
    h.count = 0;
    for (IAudioEffect* e : GetMembers())
        if (!e->TestEffectFlags(AE_EFFECT_NOT_STORED))
            ++h.count;
    h.type = GetEffectType() | (TestEffectFlags(AE_EFFECT_CREATE_36) ? 0x10000000 : 0);
    h.mode = GetMode();
    h.flags = SetEffectFlags(0);
}

int32_t CAudioEffect::WriteMemberSettings(void*, uint32_t)
{
    return 1;
}

int32_t CAudioEffChain::WriteMemberSettings(void* file, uint32_t flag)
{
    int32_t ok = 1;
    BeginEffectWalk();
    for (IAudioEffect* e = FindEffect(4, 0x40); e != nullptr && ok; e = FindNextEffect(4, 0x40))
        if (!e->TestEffectFlags(AE_EFFECT_NOT_STORED))
            ok = e->WriteSettingsChunk(file, flag, GetEffectSettingsVersion());
    EndEffectWalk();
    return ok;
}

int32_t CAudioEffect::WriteSettingsChunk(void* fileP, uint32_t flag, int32_t version)
{
    EffectRiffFile* file = AsFile(fileP);
    if (file == nullptr)
        return 0;
    if (TestEffectFlags(AE_EFFECT_NOT_STORED))
        return 1;
    // A list that cannot be made fails the write: a save must not claim settings it lost.
    MMCKINFO list{};
    if (!CreateList(*file, list, kFxIdEffect))
        return 0;
    EffectSettingsHeader h;
    FillSettingsHeader(h, version);
    MMCKINFO content{};
    const bool ok = WriteChunk(*file, kFxIdHeader, &h, sizeof h) && CreateList(*file, content, kFxIdContent) &&
                    WriteSettingsContent(file, flag) != 0 && WriteMemberSettings(file, flag) != 0 &&
                    file->Ascend(&content) == MMSYSERR_NOERROR;
    return ok && file->Ascend(&list) == MMSYSERR_NOERROR ? 1 : 0;
}

const void* CAudioEffect::GetExtraChunkAt(int32_t index, int32_t* size)
{
    if (index == 0)
        return GetExtraChunk(size);
    if (size != nullptr)
        *size = 0;
    return nullptr;
}

int32_t CAudioEffect::ReadExtraChunk(const void* data, int32_t size, int32_t blockId)
{
    return blockId == 0 ? SetExtraChunk(data, size) : 0;
}

int32_t CAudioEffect::WriteSettingsContent(void* file, uint32_t flag)
{
    int32_t ok = 1;
    for (int32_t i = 0; i < GetParameterCount() && ok; ++i)
        ok = WriteParameterChunk(file, i);
    LockDataBuffers();
    if (dataBuffers_)
    {
        bool named = false;
        dataBuffers_->BeginIteration(false);
        for (CAEDataBuffer* b = dataBuffers_->GetFirst(); b != nullptr; b = dataBuffers_->GetNext())
        {
            const int32_t elements = b->elementSize > 0 ? b->size / b->elementSize : b->size;
            if (IsDenoiserType(GetEffectType()) && IsFftSizeBuffer(b->id) && elements > 32768)
            {
                // Written all the same; the log tells which effect carries the oversized data.
                char line[256];
                if (!named)
                {
                    halmora::Format(line, sizeof line, "Audio effect \"%s\" [%d]", GetName(), GetEffectType());
                    halmora::model::Hooks().writeLog(line, 0);
                    named = true;
                }
                halmora::Format(line, sizeof line,
                                "--> To big fft size related buffer detected (\"%s\" [%d] with %d elements)", b->name,
                                b->id, elements);
                halmora::model::Hooks().writeLog(line, 0);
            }
            if (!WriteDataBufferChunk(file, b, flag))
                ok = 0;
        }
        dataBuffers_->EndIteration(false);
    }
    UnlockDataBuffers();
    for (int32_t n = 0; ok; ++n)
    {
        int32_t size = 0;
        const void* data = GetExtraChunkAt(n, &size);
        if (data == nullptr || size <= 0)
            break;
        ok = WriteDataChunk(file, data, size, n, 0);
    }
    return ok;
}

int32_t CAudioEffect::WriteParameterChunk(void* fileP, int32_t index)
{
    EffectRiffFile* file = AsFile(fileP);
    if (file == nullptr || index < 0 || index >= GetParameterCount())
        return 0;
    const EffectParameter& p = *parameters_[static_cast<size_t>(index)];
    if (p.flags & AE_PARAM_NOT_STORED)
        return 1;
    EffectParameterRecord r;
    r.id = p.id;
    CopyName(r.name, sizeof r.name, GetParameterNameById(p.id), 18);
    r.minimum = p.minimum;
    r.maximum = p.maximum;
    r.defaultValue = p.defaultValue;
    r.value = p.value.load();
    r.link = p.automationLink;
    return WriteChunk(*file, kFxIdParameter, &r, sizeof r) ? 1 : 0;
}

int32_t CAudioEffect::WriteDataBufferChunk(void* file, CAEDataBuffer* b, uint32_t flag)
{
    if (b == nullptr)
        return 0;
    if (b->flags & AE_BUFFER_NOT_STORED)
        return 1;
    const bool fromShadow = flag != 0 && b->shadow != nullptr;
    const uint8_t* data = fromShadow ? b->shadow : b->data;
    const int32_t size = fromShadow ? b->shadowSize : b->size;
    // An empty buffer has nothing to store; failing here would fail the whole save.
    const int32_t r = data == nullptr || size <= 0 ? 1 : WriteDataChunk(file, data, size, b->id, BufferClass(*b));
    FreeEffectMemory(b->shadow, b->shadowSize);
    b->shadow = nullptr;
    b->shadowSize = 0;
    return r;
}

int32_t CAudioEffect::WriteDataChunk(void* fileP, const void* data, int32_t size, int32_t blockId, int32_t kind)
{
    EffectRiffFile* file = AsFile(fileP);
    if (file == nullptr || data == nullptr || size <= 0)
        return 0;
    MMCKINFO list{};
    if (!CreateList(*file, list, kFxIdDataList))
        return 0;
    const EffectDataHeader h{blockId, size, kind};
    return WriteChunk(*file, kFxIdDataHeader, &h, sizeof h) && WriteChunk(*file, kFxIdData, data, size) &&
                   file->Ascend(&list) == MMSYSERR_NOERROR
               ? 1
               : 0;
}

// ---- reading -----------------------------------------------------------------------------

int32_t CAudioEffect::ReadMemberSettings(void*, void*, const EffectFormat*)
{
    return 1; // a single effect has no members: the list is passed over
}

int32_t CAudioEffChain::ReadMemberSettings(void* file, void* list, const EffectFormat* context)
{
    bool failed = false;
    IAudioEffect* member = ReadEffectFromChunk(AsFile(file), static_cast<MMCKINFO*>(list), this, context, &failed);
    if (failed)
        return 0;
    // The members of a class-3 chain exist: the read went into the one it has.
    if (member != nullptr && GetEffectClass() != 3 && AddEffect(member) < 0)
        return 0;
    return 1;
}

int32_t CAudioEffect::ReadSettingsChunk(void* fileP, void* chunk, const void* header, const EffectFormat* context)
{
    EffectRiffFile* file = AsFile(fileP);
    auto* parent = static_cast<MMCKINFO*>(chunk);
    if (file == nullptr || parent == nullptr)
        return 0;
    MMCKINFO content{};
    if (file->Descend(&content, parent) == MMSYSERR_NOERROR)
    {
        if (IsList(content, kFxIdContent))
        {
            MMCKINFO sub{};
            while (file->Descend(&sub, &content) == MMSYSERR_NOERROR)
            {
                int32_t ok = 1;
                bool ascended = false;
                if (sub.ckid == kFxIdParameter)
                    ok = ReadParameterChunk(file, static_cast<int32_t>(std::min<DWORD>(sub.cksize, INT32_MAX)));
                else if (IsList(sub, kFxIdDataList))
                    ok = ReadDataBufferChunk(file, &sub);
                else if (IsList(sub, kFxIdEffect))
                {
                    ok = ReadMemberSettings(file, &sub, context);
                    ascended = true; // the effect reader leaves the list itself
                }
                if (!ok || (!ascended && file->Ascend(&sub) != MMSYSERR_NOERROR))
                    return 0;
            }
        }
        if (file->Ascend(&content) != MMSYSERR_NOERROR)
            return 0;
    }
    // The stored flags, with the run-time bits this effect has now.
    const uint32_t stored = header != nullptr ? static_cast<const EffectSettingsHeader*>(header)->flags : 0;
    if (stored == 0)
        return 1;
    constexpr uint32_t kKept = 0x1 | 0x2 | 0x4000 | 0x400000 | 0x1000000 | 0x4000000;
    const uint32_t word = stored | (GetEffectFlags() & kKept);
    ClearEffectFlags(0xFFFFFFFFu);
    return SetEffectFlags(word) == word ? 1 : 0;
}

int32_t CAudioEffect::ReadParameterChunk(void* fileP, int32_t size)
{
    EffectRiffFile* file = AsFile(fileP);
    if (file == nullptr || size < 0)
        return 0;
    EffectParameterRecord r;
    std::memset(&r, 0, sizeof r);
    if (!ReadRecord(*file, static_cast<uint32_t>(size), &r, sizeof r))
        return 0;
    // The dehisser's mode moved into its parameters: a stored one is taken into a new one.
    if (IsDehisserType(GetEffectType()) && r.id == 15 && FindParameter(15) == nullptr)
        AddCheckedParameter(15, "modefftfilter_removable", 1.0f, 16.0f, 11.0f, 0x420);
    const ParameterUpgrade u = UpgradeParameterRecord(*this, r);
    EffectParameter* p = u.target >= 0 ? FindParameter(u.target) : nullptr;
    if (p == nullptr)
        return 1; // a parameter this effect does not have is passed over
    bool force = false;
    if (GetEffectType() == 41 && (r.minimum != p->minimum || r.maximum != p->maximum || r.defaultValue != p->defaultValue))
    {
        SetParameterRangeById(u.target, r.minimum, r.maximum, r.defaultValue);
        force = true;
    }
    float value = u.value;
    const bool exempt = (GetEffectType() == 240 && u.target == 1031) || (IsDehisserType(GetEffectType()) && u.target == 15);
    if (u.clamp && !exempt && !std::isnan(value))
        value = std::fmin(std::fmax(value, p->minimum), p->maximum);
    if (std::isnan(value))
        value = p->defaultValue;
    const bool notify = u.notify && GetEffectType() != 150;
    if (p->value.load() != value)
        SetParameterValueById(u.target, value, notify);
    else if (force && notify)
        ParameterChanged(u.target); // the new range is applied with the value
    p->automationLink = r.link;
    return 1;
}

int32_t CAudioEffect::ReadDataBufferChunk(void* fileP, void* listP)
{
    EffectRiffFile* file = AsFile(fileP);
    auto* list = static_cast<MMCKINFO*>(listP);
    if (file == nullptr || list == nullptr)
        return 0;
    MMCKINFO ck{};
    if (file->Descend(&ck, list) != MMSYSERR_NOERROR)
        return 1; // an empty list
    EffectDataHeader h;
    if (ck.ckid != kFxIdDataHeader || ck.cksize < sizeof h || file->Read(&h, sizeof h) != sizeof h ||
        file->Ascend(&ck) != MMSYSERR_NOERROR)
        return 0;
    if (file->Descend(&ck, list) != MMSYSERR_NOERROR)
        return 1; // a header without data
    // The stated count is bounded by the data chunk that carries it.
    if (ck.ckid != kFxIdData || h.size < 0 || static_cast<uint32_t>(h.size) > ck.cksize)
        return 0;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(*file, h.size, bytes) || file->Ascend(&ck) != MMSYSERR_NOERROR)
        return 0;
    if (h.kind == 0)
        return ReadExtraChunk(bytes.data(), h.size, h.id) == 0 ? 1 : 0;
    const int32_t kindClass = KindClass(h.kind);
    if (kindClass < 0)
        return 1;
    std::lock_guard<std::recursive_mutex> hold(dataLock_);
    CAEDataBuffer* b = FindDataBuffer(h.id);
    if (b == nullptr)
        return 1;
    b->useCount.fetch_sub(1);
    if (BufferClass(*b) != kindClass || (b->flags & AE_BUFFER_NOT_STORED))
        return 1;
    if (h.kind == 3 || h.kind == 6 || h.kind == 9)
    {
        b->initial = std::move(bytes);
        return 1;
    }
    if (h.size == 0)
        return 1;
    // A buffer up to 5 % larger keeps its size (the stored bytes at its start); one that is
    // smaller, or larger by more, takes the stored size.
    const bool keepSize = b->size >= h.size && static_cast<int64_t>(b->size - h.size) * 20 <= b->size;
    return WriteDataBufferEx(h.id, bytes.data(), h.size, 0, 1, !keepSize, false) == 0 ? 1 : 0;
}

// ---- effects and effect arrays -----------------------------------------------------------

namespace fxchunks_detail
{
// What reading one "AFXE" list does once its header was read: the effect made or found.
IAudioEffect* MakeStoredEffect(const EffectSettingsHeader& h, IAudioEffect* chain, const EffectFormat* context,
                               bool* existing)
{
    const int32_t type = h.type & 0x0FFFFFFF;
    *existing = false;
    if (chain != nullptr && chain->GetEffectClass() == 3)
    {
        chain->BeginEffectWalk();
        IAudioEffect* member = chain->FindEffect(type, 0);
        chain->EndEffectWalk();
        *existing = member != nullptr;
        return member;
    }
    EffectFormat record = context != nullptr ? *context : EffectFormat{};
    if (chain != nullptr && chain->GetHost() != nullptr)
        record.host = chain->GetHost();
    int32_t flags = 34;
    if (h.flags & AE_EFFECT_CREATE_36)
    {
        flags = 36;
        record.flags |= 0x800; // a copy: the caller's context stays as it is
    }
    return CreateAudioEffect(type, context != nullptr || chain != nullptr || flags == 36 ? &record : nullptr, flags);
}

struct ReadDepth
{
    ReadDepth() { ++g_readDepth; }
    ~ReadDepth() { --g_readDepth; }
};
} // namespace fxchunks_detail

IAudioEffect* ReadEffectFromChunk(EffectRiffFile* file, MMCKINFO* list, IAudioEffect* chain,
                                  const EffectFormat* context, bool* failed)
{
    bool localFailed = false;
    bool& fail = failed != nullptr ? *failed : localFailed;
    fail = false;
    if (file == nullptr || list == nullptr)
    {
        fail = true;
        return nullptr;
    }
    ReadDepth depth;
    if (g_readDepth == 1)
        g_readEffects = 0;
    MMCKINFO ck{};
    if (g_readDepth > kMaxNesting || !CountReadEffect())
    {
        fail = true;
        return nullptr;
    }
    if (file->Descend(&ck, list) != MMSYSERR_NOERROR || ck.ckid != kFxIdHeader)
    {
        // No header: the list holds no effect.
        fail = file->Ascend(list) != MMSYSERR_NOERROR;
        return nullptr;
    }
    EffectSettingsHeader h;
    if (!ReadRecord(*file, ck.cksize, &h, sizeof h) || file->Ascend(&ck) != MMSYSERR_NOERROR)
    {
        fail = true;
        return nullptr;
    }
    bool existing = false;
    IAudioEffect* e = MakeStoredEffect(h, chain, context, &existing);
    if (e == nullptr)
    {
        // A type this program cannot create keeps its list and is written back in its place.
        std::vector<uint8_t> stored;
        if (!ReadRiffChunkBytes(*file, *list, stored) || file->Ascend(list) != MMSYSERR_NOERROR)
        {
            fail = true;
            return nullptr;
        }
        return chain != nullptr && chain->GetEffectClass() == 3 ? nullptr : CreateKeptSettingsEffect(std::move(stored));
    }
    e->SetStateFlag(EFFECT_LOADING);
    e->SetSettingsVersion(h.version);
    e->OnSettingsRead();
    bool ok = e->ReadSettingsChunk(file, list, &h, context) != 0;
    if (ok)
    {
        IAudioEffect* upgraded = existing ? e : UpgradeWholeEffect(e, h.version);
        if (upgraded != e)
        {
            e = upgraded;
            e->SetStateFlag(EFFECT_LOADING);
        }
        if (existing && (IsDenoiserType(e->GetEffectType()) || IsDehisserType(e->GetEffectType()) ||
                         IsFftFilterType(e->GetEffectType())))
            FixRestorationMember(chain, e);
        e->SetMode(h.mode, true);
        if (e->QueryCapability(0) != 0 && (h.mode & 0x800))
            e->SetEditorPosition(h.editorX, h.editorY);
        e->Dispatch(51, nullptr, nullptr, h.reserved32, 0.0f);
    }
    e->ClearStateFlag(EFFECT_LOADING);
    if (file->Ascend(list) != MMSYSERR_NOERROR)
        ok = false;
    if (!ok)
    {
        if (!existing)
            e->Release();
        fail = true;
        return nullptr;
    }
    return e;
}

int32_t MarkEffectArrayLoading(IAudioEffect** effects, int32_t count, bool on)
{
    if (effects == nullptr || count <= 0 || effects[0] == nullptr)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (effects[i] != nullptr)
        {
            if (on)
                effects[i]->SetStateFlag(EFFECT_LOADING);
            else
                effects[i]->ClearStateFlag(EFFECT_LOADING);
        }
    return 1;
}

namespace fxchunks_detail
{
// The old form: "FXHD" (version word and the word count of the state) then "FXST" (the state
// blob). Answers the effect made, null for none; *failed for a damaged record.
IAudioEffect* ReadOldFormState(EffectRiffFile& file, const MMCKINFO& ck, int32_t words, bool* failed)
{
    *failed = false;
    // The byte count must fit the reader's 32-bit size too: a chunk may claim up to 4 GiB.
    if (words < 2 || words > INT32_MAX / 4 || static_cast<uint64_t>(words) * 4 > ck.cksize)
    {
        *failed = true;
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (!ReadBytes(file, words * 4, bytes))
    {
        *failed = true;
        return nullptr;
    }
    std::vector<int32_t> blob(static_cast<size_t>(words));
    std::memcpy(blob.data(), bytes.data(), bytes.size());
    if (blob[0] != words)
    {
        *failed = true;
        return nullptr;
    }
    IAudioEffect* e = CreateAudioEffect(blob[1], nullptr, 0);
    if (e == nullptr)
        return nullptr;
    if (e->SetStateBlob(blob.data(), words) != 0)
    {
        e->Release();
        *failed = true;
        return nullptr;
    }
    return e;
}
} // namespace fxchunks_detail

int32_t ReadEffectArrayChunk(EffectRiffFile* file, MMCKINFO* aufx, IAudioEffect** effects, int32_t count,
                             const EffectFormat* context)
{
    if (file == nullptr || aufx == nullptr || effects == nullptr || count < 0)
        return 0;
    bool loading = false;
    for (int32_t i = 0; i < count; ++i)
        if (IAudioEffect* e = effects[i])
        {
            loading = loading || e->TestStateFlag(EFFECT_LOADING);
            e->ReopenEditor(nullptr);
            effects[i] = nullptr;
            e->Release();
        }
    IAudioEffect* last = nullptr;
    const auto keep = [&last](IAudioEffect* e) {
        if (e == nullptr)
            return;
        if (last != nullptr)
            last->Release();
        last = e;
    };
    int32_t oldWords = -1;
    bool ok = true;
    MMCKINFO ck{};
    while (ok && file->Descend(&ck, aufx) == MMSYSERR_NOERROR)
    {
        bool failed = false;
        if (IsList(ck, kFxIdEffect))
        {
            keep(ReadEffectFromChunk(file, &ck, nullptr, context, &failed));
            ok = !failed;
            continue;
        }
        if (ck.ckid == kFxIdHeader)
        {
            int32_t words[2] = {0, 0};
            ok = ck.cksize >= sizeof words && file->Read(words, sizeof words) == sizeof words &&
                 (words[0] == 0x01091000 || words[0] == 0x03191000);
            oldWords = words[1];
        }
        else if (ck.ckid == kFxIdOldState)
        {
            if (oldWords >= 0)
            {
                keep(ReadOldFormState(*file, ck, oldWords, &failed));
                ok = !failed;
            }
        }
        else if (ck.ckid != FOURCC_LIST)
            ok = false;
        if (ok && file->Ascend(&ck) != MMSYSERR_NOERROR)
            ok = false;
    }
    if (!ok)
    {
        if (last != nullptr)
            last->Release();
        return 0;
    }
    if (last == nullptr)
        return 1;
    // The stored chain's entries go to the array's positions; surplus entries are dropped.
    last->BeginEffectWalk();
    int32_t i = 0;
    for (IAudioEffect* e = last->FindEffect(4, 0x40); e != nullptr && i < count; e = last->FindNextEffect(4, 0x40), ++i)
        effects[i] = e->Clone(0);
    last->EndEffectWalk();
    last->Release();
    if (loading)
        MarkEffectArrayLoading(effects, count, true);
    return 1;
}

int32_t WriteEffectArrayChunk(EffectRiffFile* file, IAudioEffect* const* effects, int32_t count, uint32_t flag)
{
    if (effects == nullptr)
        return 0;
    if (std::all_of(effects, effects + std::max(count, 0), [](IAudioEffect* e) { return e == nullptr; }))
        return 1;
    if (file == nullptr)
        return 0;
    // The positions survive as the entries of one chain; a hole becomes "no effect".
    IAudioEffect* chain = CreateAudioEffect(1, nullptr, 0);
    if (chain == nullptr)
        return 0;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i)
    {
        IAudioEffect* entry = effects[i] != nullptr ? effects[i]->Clone(0) : CreateAudioEffect(3, nullptr, 0);
        ok = entry != nullptr && chain->AddEffect(entry) >= 0;
    }
    MMCKINFO list{};
    ok = ok && CreateList(*file, list, kFxIdEffectArray);
    ok = ok && chain->WriteSettingsChunk(file, flag, GetEffectSettingsVersion()) != 0 &&
         file->Ascend(&list) == MMSYSERR_NOERROR;
    chain->Release();
    return ok ? 1 : 0;
}
