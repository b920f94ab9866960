// The argument checks of the reader interface, in one place for every reader.
#include "formats/AudioReader.h"

#include <cstring>

HRESULT AudioReader::Probe(const char* path) { return path && path[0] ? DoProbe(path) : E_POINTER; }

HRESULT AudioReader::Open(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                          WorkSimpleCallback* callback)
{
    if (!path || !path[0])
    {
        DoClose();
        return E_FAIL;
    }
    return DoOpen(path, options, flags, callback);
}

HRESULT AudioReader::Close() { return DoClose(); }

HRESULT AudioReader::GetFormat(AudioFormatInfo* info, uint32_t detail)
{
    if (!info)
        return E_POINTER;
    std::memset(info, 0, sizeof *info);
    return DoGetFormat(info, detail);
}

HRESULT AudioReader::Activate(int32_t value) { return DoActivate(value); }
HRESULT AudioReader::Deactivate() { return DoDeactivate(); }

HRESULT AudioReader::ReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra)
{
    if (!buffer || !bytes || *bytes <= 0 || frame < 0)
        return E_FAIL;
    return DoReadSamples(frame, buffer, bytes, extra);
}

HRESULT AudioReader2::GetFileTypeInfo(AudioFileTypeInfo* info)
{
    if (!info || info->size <= 0)
        return E_INVALIDARG;
    return DoGetFileTypeInfo(info);
}

HRESULT AudioReader2::WriteBack(int64_t frame, const void* buffer, int32_t frames, int32_t* bytes,
                                uint32_t ditherFlags, int32_t raw)
{
    if (!buffer || frame < 0 || frames < 0)
    {
        if (bytes)
            *bytes = 0;
        return E_INVALIDARG;
    }
    return DoWriteBack(frame, buffer, frames, bytes, ditherFlags, raw);
}

HRESULT AudioReader2::UpdateFileHeader(ProjektInfo* projekt, SampleInfo* track)
{
    return DoUpdateFileHeader(projekt, track);
}

HRESULT AudioReader2::SetLength(SampleInfo* track, int64_t frames)
{
    return frames < 0 ? E_INVALIDARG : DoSetLength(track, frames);
}

HRESULT AudioReader2::FindFrameIndex(int64_t position, int32_t* index)
{
    return index ? DoFindFrameIndex(position, index) : E_POINTER;
}

HRESULT AudioReader2::GetDataOffset(int32_t* offset) { return offset ? DoGetDataOffset(offset) : E_POINTER; }
