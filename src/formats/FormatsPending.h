// The pending stand-ins of the format layer's own unbuilt parts (formats/pending.cpp).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class AudioReader2;
class VideoExport2;
struct FlacSettings;
struct AiffExportSettings;
struct Mp3DialogRecord;
struct AacDialogRecord;

namespace halmora::formats::pending
{
// The "Choose Wave Codec" dialog's window.
HRESULT RunCodecDialog();
// The "AIFF Format" dialog's window: true for OK with the record filled.
bool RunAiffWriterSetup(AiffExportSettings* record, uint32_t optionBits);
// The Ogg Vorbis "Format Settings" dialog's window: true for OK with the values filled.
bool RunOggBitrateDialog(int32_t* bitrate, int32_t* channels, bool* vbr, bool infoTextEditor);
// The MP3 and MP3 Surround settings dialog's window: true for OK with the record filled.
bool RunMp3OptionsDialog(Mp3DialogRecord* record);
// The "AAC Encoder Settings" dialog's window: true for OK with the record filled.
bool RunAacOptionsDialog(AacDialogRecord* record);
// The MPEG export's bit-rate choice (kbit/s and channel mode): true for OK.
bool RunMp2BitrateDialog(int32_t* bitrate, int32_t* channelMode);
// The FLAC encoder dialog's window (its record work is FlacExport.h's); leaves the record.
void RunFlacEncoderDialog(FlacSettings* record);
// The readers and writers of the formats still to come: none is made.
AudioReader2* NewVideoReader();
VideoExport2* NewWindowsMediaWriter();
VideoExport2* NewMxfWriter();
} // namespace halmora::formats::pending
