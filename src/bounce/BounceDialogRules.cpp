#include "bounce/BounceDialogRules.h"

#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"

namespace halmora::bounce
{
BouncePermissions UpdateBounceControls(BouncingHandler& h, const BounceDialogState& s)
{
    h.Updating = 1;
    BouncePermissions p;
    p.leftAndRight = s.multitrackProject;
    p.excludeMasterEffects = s.multitrackProject;
    p.surroundPossible = s.surroundMasterBus;
    if (s.objectMode)
    {
        p.addSamples = true;
        p.activeTrack = p.multitrack = p.excludeTrackEffects = p.surroundPossible = false;
        h.SurroundMode = 0;
        p.objectMode = true;
    }
    if (s.dvdVideo)
    {
        p.bits8 = p.bitsFloat = p.channels = p.surroundPossible = p.sampleRate = false;
        h.SurroundMode = 0;
    }
    if (h.RealtimeBouncing)
    {
        p.bits8 = p.channels = p.sampleRate = p.multitrack = p.bounceObjects = p.glue = p.addSamples = false;
        p.activeTrack = p.excludeTrackEffects = p.excludeMasterEffects = false;
        p.mp3 = p.aiff = p.ogg = p.flac = p.mxf = p.formatSettings = p.generate = false;
        BounceFormatOptions() = 0;
        p.addJob = false;
    }
    if (h.SurroundMode)
    {
        p.mp3 = p.mxf = true;
        p.aiff = p.ogg = p.multitrack = p.bounceObjects = p.glue = p.activeTrack = false;
        p.surroundOptions = p.riff64 = p.ac3 = true;
        p.mp3Surround = s.mp3SurroundSupport;
        const bool ac3 = s.surroundAc3 && !s.ac3PathEmpty;
        if (s.ac3PathEmpty)
            p.ac3 = false;
        if (ac3)
            p.stereoTracks = p.riff64 = p.mp3Surround = p.generate = false;
        else
            p.stereoTracks = true;
        if (s.surroundRiff64 && p.riff64)
            p.generate = false;
        if (s.mxfSwitch && h.FormatType == kExportMxf)
            BounceFormatOptions() = 5;
        else if (h.FormatType == kExportFlac)
            BounceFormatOptions() = 4;
        else if (s.surroundMp3 && p.mp3Surround)
        {
            p.formatSettings = true;
            p.generate = p.surroundList = false;
            BounceFormatOptions() = 1;
        }
        else
            BounceFormatOptions() = 0;
        p.channels = false;
    }
    if (s.dvdAudio || s.dvdVideo || s.videoEditor)
    {
        p.riff64 = p.mp3Surround = p.generate = p.multitrack = p.bounceObjects = p.glue = false;
        p.mp3 = p.aiff = p.ogg = p.flac = p.mxf = false;
    }
    if (s.videoEditor)
    {
        if (s.surroundStereoTracks)
            p.bits24 = p.bitsFloat = false;
        p.newZezFirst = s.videoEditorZezHandOver;
    }
    if (s.dvdAudio)
        p.bitsFloat = p.stereoTracks = p.bits8 = p.channels = false;
    if (s.leftAndRight)
        p.replace = false;
    if (s.internal16Bit && s.multitrackProject)
    {
        h.Bits32Float = 0;
        p.highResolution = p.floatBox = false;
    }
    const int32_t k = h.GetFormatKind();
    if (k == kExportMp3 || k == kExportAiff)
        p.bitDepths = false;
    else if (k == kExportFlac)
        p.bitsFloat = p.bits8 = false;
    else if (k == kExportMxf)
        p.bitsFloat = p.formatSettings = p.bits8 = false;
    else if (k > 0)
    {
        h.Bits32Float = 0;
        h.Stereo = 0;
        p.highResolution = p.bitDepths = p.floatBox = p.channels = false;
    }
    else if (h.SaveAsRamProject)
        p.formatSettings = p.leftAndRight = false;
    else if (h.Writer && h.WriterKind == 0)
    {
        // A wave codec configured in "Format Settings..." fixes the sample format.
        h.Bits32Float = 0;
        h.Stereo = 0;
        p.highResolution = p.bitDepths = p.sampleRate = p.floatBox = p.channels = false;
    }
    if (h.WriteBackLinked)
    {
        p.highResolution = p.bitDepths = p.mp3 = p.aiff = p.ogg = p.flac = p.mxf = false;
        p.formatSettings = p.multitrack = p.sampleRate = p.formatList = p.generate = p.floatBox = p.channels = false;
    }
    if (!p.channels && h.Stereo != 0 && h.Stereo != 8)
        h.Stereo = 0;
    if (!h.WriteBackLinked)
    {
        if (!(p.bitDepths && p.bits8))
            h.Bits8 = 0;
        if (!(p.bitDepths && p.highResolution && p.bits24))
            h.Bits24 = 0;
        if (!(p.bitDepths && p.highResolution && p.bitsFloat))
            h.Bits32Float = 0;
    }
    if (p.generate && s.objectMode && h.Generate == 3)
    {
        h.Generate = 0;
        h.CloseWaveAfterBouncing = 0;
    }
    if ((k == kExportMp3 && !p.mp3) || (k == kExportAiff && !p.aiff))
    {
        BounceFormatOptions() = 0;
        h.FormatType = 0;
        p.formatDropped = true;
    }
    if (p.formatDropped || !p.formatSettings)
        h.Writer.reset();
    if (s.dvdVideo)
        h.SampleRate = 48000;
    h.Updating = 0;
    return p;
}
} // namespace halmora::bounce
