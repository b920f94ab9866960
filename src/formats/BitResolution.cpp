#include "formats/BitResolution.h"

#include "formats/ReaderDispatch.h"
#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"

int32_t GetProjectBitResolution(ProjektInfo* projekt, bool* isFloat)
{
    if (!projekt)
        return 0;
    return GetSampleBitResolution(static_cast<SampleInfo*>(GetHead(&projekt->pi_Tracks)), isFloat);
}

int32_t GetSampleBitResolution(SampleInfo* track, bool* isFloat)
{
    if (!track)
        return 0;
    int32_t bits = track->si_Bits;
    if (isFloat)
        *isFloat = bits == 32;
    AudioReader2* reader = TrackReader(track);
    if (reader && IsReaderDirectPcm(reader))
    {
        bool readerFloat = false;
        const int32_t value = GetReaderBitResolution(reader, &readerFloat);
        if (value > 0)
        {
            bits = value;
            if (isFloat)
                *isFloat = readerFloat;
        }
    }
    else if ((track->si_Flags & kTrackReadThroughReader) && (track->si_Flags & SI_PACKED_24))
    {
        bits = 24;
        if (isFloat)
            *isFloat = false;
    }
    return bits;
}

int32_t GetReaderBitResolution(AudioReader2* reader, bool* isFloat)
{
    if (!reader)
        return 0;
    AudioFormatInfo info{};
    if (reader->GetFormat(&info, 0) != S_OK)
        return 0;
    WORD tag = 0, bits = 0;
    if (info.attachedKind == AFI_DATA_SOURCE_FORMAT && info.attachedSize > 17 && info.attachedData)
    {
        const auto* f = static_cast<const WAVEFORMATEX*>(info.attachedData);
        tag = f->wFormatTag;
        bits = f->wBitsPerSample;
    }
    else
    {
        AudioFileTypeInfo file{};
        file.size = sizeof file;
        if (reader->GetFileTypeInfo(&file) != S_OK)
            return 0;
        tag = file.fileFormat.wFormatTag;
        bits = file.fileFormat.wBitsPerSample;
    }
    if (isFloat)
        *isFloat = tag == WAVE_FORMAT_IEEE_FLOAT;
    return bits;
}

bool IsSampleWaveFile(SampleInfo* track)
{
    return track && track->si_Extension && track->si_Extension->ext_ReaderType == static_cast<DWORD>(kReaderWave);
}
