// State blobs come from settings files and copies: an effect and a chain must stay inside any
// blob, and a blob a chain accepted must come back out in a form a new chain accepts.
#include "effects/AudioEffChain.h"
#include "effects/DspDll.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Three parameters and an extra chunk, with type 500 (the seeds' type).
class BlobFuzzEffect : public CAudioEffect
{
public:
    BlobFuzzEffect() : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE)
    {
        SetEffectType(500);
        for (int32_t id = 0; id < 3; ++id)
            AddParameter(id, "p", -1.0f, 1.0f, 0.0f);
    }
    const void* GetExtraChunk(int32_t* size) override
    {
        *size = static_cast<int32_t>(chunk_.size());
        return chunk_.empty() ? nullptr : chunk_.data();
    }
    int32_t SetExtraChunk(const void* data, int32_t size) override
    {
        chunk_.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return 0;
    }

private:
    std::string chunk_;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        halmora::effects::SetDspDllReportSink([](int32_t, const std::string&, const std::string&) {});
        return true;
    }();
    (void)quiet;
    // Exactly the words given, in memory of their own so that reads past them are caught.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(size / 4, 4096));
    std::vector<int32_t> words(static_cast<size_t>(count));
    if (count > 0)
        std::memcpy(words.data(), data, static_cast<size_t>(count) * 4);
    const int32_t* blob = count > 0 ? words.data() : nullptr;

    BlobFuzzEffect effect;
    effect.SetStateBlob(blob, count);

    auto* chain = new CAudioEffChain();
    if (chain->SetStateBlob(blob, count) == 0)
    {
        int32_t n = 0;
        const int32_t* again = chain->GetStateBlob(&n);
        if (again != nullptr)
        {
            const std::vector<int32_t> copy(again, again + n);
            auto* second = new CAudioEffChain();
            if (second->SetStateBlob(copy.data(), n) != 0)
                std::abort(); // what a chain gives out must be taken back
            second->Release();
        }
    }
    chain->Release();
    return 0;
}
