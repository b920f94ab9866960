// Loudness protocols of any names, paths and values: the document is always well-formed (the
// text conversion with the shipped sheet parses it) and every text survives escaping.
#include "metering/LoudnessProtocol.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace halmora;
    FuzzedDataProvider in(data, size);
    SetLoudnessProtocolOptions(in.ConsumeBool() ? kLoudnessProtocolWithProgressions : kLoudnessProtocolOnly);
    LoudnessProtocolList list;
    const int projects = in.ConsumeIntegralInRange(0, 3);
    for (int p = 0; p < projects; ++p)
    {
        AddProtocolProject(list, in.ConsumeRandomLengthString(64));
        const int streams = in.ConsumeIntegralInRange(0, 3);
        for (int s = 0; s < streams; ++s)
        {
            LoudnessAnalyzerParas paras;
            paras.names[1] = in.ConsumeRandomLengthString(32);
            paras.luRef = in.ConsumeFloatingPoint<float>();
            LoudnessResults r;
            r.integrated = in.ConsumeFloatingPoint<float>();
            r.range = in.ConsumeFloatingPoint<float>();
            r.truePeakMax = in.ConsumeFloatingPoint<float>();
            r.momentaryMax = in.ConsumeFloatingPoint<float>();
            r.shortTermMax = in.ConsumeFloatingPoint<float>();
            r.sampleRate = in.ConsumeIntegral<int32_t>();
            const int blocks = in.ConsumeIntegralInRange(0, 4);
            for (int b = 0; b < blocks; ++b)
                r.blocks.push_back({in.ConsumeIntegral<int64_t>(), in.ConsumeFloatingPoint<double>(), 0.0,
                                    in.ConsumeFloatingPoint<double>(), 0.0});
            const int channels = in.ConsumeIntegralInRange(0, 3);
            for (int c = 0; c < channels; ++c)
                r.channels.push_back({in.ConsumeFloatingPoint<float>(), in.ConsumeFloatingPoint<float>(),
                                      in.ConsumeRandomLengthString(16)});
            LoudnessProtocol_Stream& stream = AddProtocolStream(list.back(), paras, r);
            const int files = in.ConsumeIntegralInRange(0, 3);
            for (int f = 0; f < files; ++f)
                SetStreamFile(stream, in.ConsumeIntegralInRange(0, 8), in.ConsumeRandomLengthString(32), in.ConsumeBool());
        }
    }
    const std::string sheet = GetProtocolStyleSheet(0);
    if (sheet.empty())
        std::abort(); // the shipped sheet belongs to the program's data
    std::string text;
    TransformXmlWithXslt(&text, PrintProtocolDocument(list, -1), sheet);
    if (text.rfind("Error loading XML", 0) == 0 || text.rfind("Transforming", 0) == 0)
        std::abort();
    return 0;
}
