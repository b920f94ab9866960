// Effect settings in their two stored forms: RIFF chunks inside project files (an effect array
// as LIST "AUFX" holding one LIST "AFXE" per effect: a 36-byte "FXHD" header and a LIST "AFXD"
// with one "AFXP" record per parameter, one LIST "FXUL" per data buffer or extra chunk, and
// for a chain its members' "AFXE" lists), and private-profile records ("P%04d", "B%04d").
// Reading upgrades settings of older program versions by a fixed list of rules.
//
// An effect whose type this program cannot create keeps its "AFXE" list byte for byte and
// stands in its place as "no effect" (type 3), so that a load and a save lose nothing.
//
// Threads: the user interface (the project reader and writer, effect dialogs).
#pragma once

#include "effects/EffectRiff.h"
#include "model/effectchains/EffectTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class IAudioEffect;

constexpr FOURCC kFxIdEffectArray = mmioFOURCC('A', 'U', 'F', 'X');
constexpr FOURCC kFxIdEffect = mmioFOURCC('A', 'F', 'X', 'E');
constexpr FOURCC kFxIdHeader = mmioFOURCC('F', 'X', 'H', 'D');
constexpr FOURCC kFxIdContent = mmioFOURCC('A', 'F', 'X', 'D');
constexpr FOURCC kFxIdParameter = mmioFOURCC('A', 'F', 'X', 'P');
constexpr FOURCC kFxIdDataList = mmioFOURCC('F', 'X', 'U', 'L');
constexpr FOURCC kFxIdDataHeader = mmioFOURCC('F', 'X', 'U', 'H');
constexpr FOURCC kFxIdData = mmioFOURCC('F', 'X', 'U', 'D');
constexpr FOURCC kFxIdOldState = mmioFOURCC('F', 'X', 'S', 'T');

#pragma pack(push, 4)
// "FXHD": what every stored effect begins with.
struct EffectSettingsHeader
{
    int32_t version = 0;     // GetEffectSettingsVersion() of the writer
    int32_t reserved4 = 0;
    int32_t count = 0;       // parameters (a chain: its stored members)
    int32_t type = 0;        // effect type, bit 0x10000000 with effect flag 0x40000
    uint32_t mode = 0;       // mode word; bit 0x800: the editor was open
    uint32_t flags = 0;      // effect flags
    int32_t editorX = static_cast<int32_t>(0x80000000u); // none
    int32_t editorY = static_cast<int32_t>(0x80000000u);
    int32_t reserved32 = 0;  // handed to the effect after a read (Dispatch 51)
};
// "AFXP": one parameter.
struct EffectParameterRecord
{
    int32_t id = 0;
    char name[20] = {};      // at most 18 characters
    float minimum = 0.0f;
    float maximum = 0.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    int32_t link = 0;        // the automation curve it follows (-1 or 0: none)
};
// "FXUH": the header of a data block.
struct EffectDataHeader
{
    int32_t id = 0;
    int32_t size = 0;        // bytes of "FXUD"
    int32_t kind = 0;        // 0 extra chunk; 2, 5, 8 a data buffer; 3, 6, 9 its defaults
};
#pragma pack(pop)
static_assert(sizeof(EffectSettingsHeader) == 36 && sizeof(EffectParameterRecord) == 44 &&
              sizeof(EffectDataHeader) == 12);

// Parameter and data-buffer flags of the stored forms.
enum : uint32_t
{
    AE_PARAM_PROFILE_SKIP = 0x1,   // not in the profile form
    AE_PARAM_NOT_STORED = 0x80,    // in neither form
    AE_BUFFER_NOT_STORED = 0x1,    // neither written nor read
    AE_BUFFER_TEXT = 0x8,          // kept as text in the profile form
    AE_EFFECT_NOT_STORED = 0x2000, // effect flag: the effect is left out of its chain's settings
    AE_EFFECT_CREATE_36 = 0x40000, // effect flag: stored type bit 0x10000000, created with flags 36
};

// 192000000 plus the program's software version.
int32_t GetEffectSettingsVersion();

// Reads one LIST "AFXE" (the list descended already) and answers the new effect (for a chain
// of class 3, the member that exists), or null. *failed tells a failed read from a list that
// holds no effect (its first chunk is no "FXHD"). The list is ascended in every case.
IAudioEffect* ReadEffectFromChunk(EffectRiffFile* file, MMCKINFO* effectList, IAudioEffect* chain,
                                  const EffectFormat* context, bool* failed = nullptr);

// The "AUFX" form of an effect array (master, track, object or plug-in slot effects). Reading
// releases the array's effects (their editors closed) and fills its positions from the stored
// chain; 1 success, 0 failure (a partly read effect is released). Writing writes nothing for
// an array whose positions are all empty (success) and keeps the positions of holes with "no
// effect" entries; 0 for a null array, a missing file or a failed write.
int32_t ReadEffectArrayChunk(EffectRiffFile* file, MMCKINFO* aufxList, IAudioEffect** effects, int32_t count,
                             const EffectFormat* context);
int32_t WriteEffectArrayChunk(EffectRiffFile* file, IAudioEffect* const* effects, int32_t count, uint32_t flag);
// Sets (on) or clears the loading state flag on every effect of an array; 0 (and nothing
// changes) for an empty count or an array whose first position is empty.
int32_t MarkEffectArrayLoading(IAudioEffect** effects, int32_t count, bool on);

// The effect that stands for an effect this program cannot create: type 3 ("no effect"), off,
// holding the stored "AFXE" list (form type first) that it writes back unchanged.
IAudioEffect* CreateKeptSettingsEffect(std::vector<uint8_t> effectList);
// The stored list of such an effect, or null for any other effect.
const std::vector<uint8_t>* GetKeptSettings(IAudioEffect* effect);

// The format layer's companion compression of profile settings (CompressViaCompanion):
// the compressed or decompressed size (at most `capacity`), or a negative code.
int32_t CompressSettingsBytes(const uint8_t* data, int32_t size, uint8_t* target, int32_t capacity);
int32_t DecompressSettingsBytes(const uint8_t* data, int32_t size, uint8_t* target, int32_t capacity);
