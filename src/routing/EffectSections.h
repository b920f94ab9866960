// The sections of a mixer channel strip by their one-byte section codes, the section orders the
// program starts from, the translations between section codes and internal effect ids, their
// display names, and the repair of a section order read from older data.
//
// The section and slot operations of a track (TrackEffectSections.h, TrackEffectSlots.h) and the
// mixer strips use these tables. They live with the routing code rather than with the other
// track dialogs because those operations reach the channel records through the mixer and the
// routing queries, which sit above the track code.
//
// Threads: any (the AUX names: main thread, they come from the menu resources).
#pragma once

#include <cstddef>
#include <cstdint>

namespace halmora::routing
{
// Section codes.
enum : uint8_t
{
    kSectionEq = 2,
    kSectionDynamics = 4,
    kSectionPhaseInvert = 11,
    kSectionPluginsPost = 38,   // '&'
    kSectionDelayReverb = 39,   // '\''
    kSectionDistortion = 69,    // 'E'
    kSectionPluginsPre = 70,    // 'F'
    kSectionVolume = 71,        // 'G'
    kSectionGain = 72,          // 'H'
    kSectionAuxPost = 73,       // 'I'
    kSectionAuxPre = 74,        // 'J'
    kSectionPan = 75,           // 'K'
    kSectionRi116 = 91,         // '['
    kSectionEq2 = 94,           // '^'
    kSectionMp3Preview = 102,   // 'f'
    kSectionAacPreview = 103,   // 'g'
    kSectionAuxDirect = 105,    // 'i'
    kSectionMatrixOut = 106,    // 'j'
    kSectionFxInserts = 200,
};
constexpr size_t kSectionOrderSize = 20; // at most 19 codes and the terminator

// The order of a new channel, of the extra channels of a multichannel track, and of a master whose
// effects are shown as inserts only (zero-terminated).
extern const uint8_t kDefaultSectionOrder[kSectionOrderSize];
extern const uint8_t kExtraChannelSectionOrder[kSectionOrderSize];
extern const uint8_t kInsertsOnlySectionOrder[kSectionOrderSize];

// The display text of a section code ("???" for an unknown one). The AUX texts come from the items
// of the menu "POPUP_AUXPRE" (a localised menu renames them); the text stays valid until the next
// request for the same code.
const char* GetSectionName(int32_t code, bool shortName);
// The short label, or with `longName` the program text, of an internal effect id; ids without an
// entry fall back to the short name of the section code they stand for, else "".
const char* GetEffectName(int32_t effectId, bool longName);
// The internal effect a section code stands for (0 none), and the section code of an effect id that
// stands for a built-in section (0 none).
int32_t SectionCodeToEffectId(int32_t code);
int32_t EffectIdToSectionCode(int32_t effectId);
// Reverb (21-39) and echo (40-59) variants fold to 21 and 40; every other id stays.
int32_t GetEffectClass(int32_t effectId);
// The alternative ids of restoration effects that effect lists leave out.
bool IsEffectHiddenInLists(int32_t effectId);
// Repairs a stored section order in place (20 bytes): the plug-ins post (38) and delay/reverb (39)
// sections are added before the last AUX post (73) when there is room, and AUX post ends the order.
void NormalizeSectionOrder(uint8_t* order);
} // namespace halmora::routing
