// The companion's answers as a faulty or hostile companion could give them, into the readers that
// trust nothing they are told: the MP3 reader (frame scan, decoder opening, decoding runs), the
// MPEG reader and the media probes. Input: a count k (first byte, at most 16), k patches of six
// bytes (answer offset u16, value u32) laid over every answer, then the bytes of the file the
// readers open. Every outcome is audio, silence or a refusal: no crash, no hang, no huge
// allocation.
#include "formats/Mp3CompanionReader.h"
#include "formats/MpegReader.h"
#include "formats/Quillon32.h"
#include "formats/ReaderDispatch.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace
{
struct Patch
{
    uint16_t offset;
    uint32_t value;
};
Patch g_patches[16];
int g_patchCount = 0;

void PatchAnswer(uint32_t, uint8_t* area, int32_t size)
{
    for (int i = 0; i < g_patchCount; ++i)
        if (g_patches[i].offset + 4 <= size)
            std::memcpy(area + g_patches[i].offset, &g_patches[i].value, 4);
}

void ReadAround(AudioReader2& reader)
{
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 0) != S_OK)
        return;
    static int16_t buffer[16384];
    for (int64_t frame : {int64_t{0}, info.length / 2, info.length - 10, int64_t{0}, info.length + 100})
    {
        int32_t bytes = 4096;
        reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = halmora::testing::FuzzFolder("companion-answer-fuzz");
    if (folder.empty() || size < 1)
        return 0;
    g_patchCount = data[0] % 17;
    size_t at = 1;
    for (int i = 0; i < g_patchCount; ++i, at += 6)
    {
        if (at + 6 > size)
        {
            g_patchCount = i;
            break;
        }
        std::memcpy(&g_patches[i].offset, data + at, 2);
        std::memcpy(&g_patches[i].value, data + at + 2, 4);
    }
    at = std::min(at, size);
    const std::string path = folder + "/in.mp3";
    if (!halmora::testing::FuzzWriteFile(path, data + at, size - at))
        return 0;
    Quillon32Client::SetAnswerHookForTests(PatchAnswer);
    {
        CMP3Reader reader;
        if (reader.Probe(path.c_str()) == S_OK && reader.Open(path.c_str(), nullptr, 0, nullptr) == S_OK)
            ReadAround(reader);
    }
    {
        CMPEGReader reader;
        if (reader.Open(path.c_str(), nullptr, 0, nullptr) == S_OK)
            ReadAround(reader);
    }
    ProbeMediaStreams(path.c_str());
    uint8_t format[16];
    int64_t length = 0;
    ReadAdtsAudioInfo(path.c_str(), format, &length);
    Quillon32Client::SetAnswerHookForTests(nullptr);
    return 0;
}
