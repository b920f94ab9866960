// Parts of the format layer that are not built yet: the settings dialogs' windows and the
// readers and writers of the formats still to come. Each logs once and does what its callers
// rely on meanwhile (a dialog is cancelled, no reader or writer is made).
#include "formats/FormatsPending.h"

#include "platform/base/Pending.h"

namespace halmora::formats::pending
{
// The "AIFF Format" dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunAiffWriterSetup(AiffExportSettings*, uint32_t)
{
    HALMORA_PENDING("AIFF Format dialog window");
    return false;
}

// The Ogg Vorbis settings dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunOggBitrateDialog(int32_t*, int32_t*, bool*, bool)
{
    HALMORA_PENDING("Ogg Vorbis Format Settings dialog window");
    return false;
}

// The MP3 encoder dialog's window comes with the MFC-alike layer: meanwhile it is cancelled.
bool RunMp3OptionsDialog(Mp3DialogRecord*)
{
    HALMORA_PENDING("MP3 Encoder settings dialog window");
    return false;
}

// The "AAC Encoder Settings" dialog's window comes with the MFC-alike layer: meanwhile it is
// cancelled.
bool RunAacOptionsDialog(AacDialogRecord*)
{
    HALMORA_PENDING("AAC Encoder Settings dialog window");
    return false;
}

// The bit-rate choice of the MPEG export comes with the MFC-alike layer: meanwhile it is
// cancelled.
bool RunMp2BitrateDialog(int32_t*, int32_t*)
{
    HALMORA_PENDING("CChooseBitrate dialog window");
    return false;
}

// The FLAC encoder dialog's window comes with the MFC-alike layer: meanwhile the record stays.
void RunFlacEncoderDialog(FlacSettings*) { HALMORA_PENDING("FLAC Encoder properties dialog window"); }

// The window of "Choose Wave Codec" comes with the MFC-alike layer: meanwhile it is cancelled.
HRESULT RunCodecDialog()
{
    HALMORA_PENDING("Choose Wave Codec dialog window");
    return E_FAIL;
}


AudioReader2* NewVideoReader()
{
    HALMORA_PENDING("CYQVReader");
    return nullptr;
}
VideoExport2* NewWindowsMediaWriter()
{
    HALMORA_PENDING("CWMVExport");
    return nullptr;
}
VideoExport2* NewMxfWriter()
{
    HALMORA_PENDING("CMXFExport");
    return nullptr;
}
} // namespace halmora::formats::pending
