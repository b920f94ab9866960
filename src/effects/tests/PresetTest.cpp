#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct ThreeParameters : CAudioEffect
{
    ThreeParameters() : CAudioEffect(0, 0)
    {
        for (int32_t id = 0; id < 3; ++id)
            AddCheckedParameter(id, "p", -1.0f, 1.0f, 0.0f, 0);
    }
    using CAudioEffect::AddCheckedParameter;
    int32_t changedWith = 0;
    int32_t ParameterChanged(int32_t id) override
    {
        changedWith = id;
        return 1;
    }
};
} // namespace

TEST(EffectParameters, CheckedAddAndRemove)
{
    ThreeParameters e;
    EXPECT_EQ(e.AddCheckedParameter(16400, "host", 0, 1, 0, 0), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.AddCheckedParameter(7, "bad", 0, 1, 2, 0), AE_ERR_RANGE);
    EXPECT_EQ(e.AddCheckedParameter(50, "a", 0, 1, 0, 0x20), 0);
    EXPECT_EQ(e.AddCheckedParameter(50, "b", 0, 1, 0, 0), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.RemoveParameter(16385), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.RemoveParameter(1), AE_ERR_FAILED); // not removable
    EXPECT_EQ(e.RemoveParameter(50), 0);
    EXPECT_EQ(e.GetParameterId(9), -1);
    EXPECT_STREQ(e.GetParameterName(9), "");
}

TEST(EffectPresets, MarkersMatchingAndApplying)
{
    ThreeParameters e;
    const float reset[] = {0.0f, 0.0f, 0.0f};
    const float loud[] = {1.0f, 0.5f, -0.5f};
    const std::string longName(70, 'x');
    EXPECT_EQ(e.AddPresetForAll(nullptr, reset, 3, 0), AE_ERR_NO_PRESET_NAME);
    EXPECT_EQ(e.AddPresetForAll("x", nullptr, 3, 0), AE_ERR_NO_PRESET_VALUES);
    ASSERT_EQ(e.AddPresetForAll("Reset", reset, 3, 0), 0);
    ASSERT_EQ(e.AddPresetForAll("--++Loud", loud, 3, 0), 0);
    ASSERT_EQ(e.AddPresetForAll(longName.c_str(), loud, 3, 0), 0);
    EXPECT_STREQ(e.GetPresetName(1, 0), "Loud");
    EXPECT_TRUE(e.GetPreset(1, 0)->dashFlag && e.GetPreset(1, 0)->plusFlag);
    EXPECT_EQ(std::string(e.GetPresetName(2, 0)), std::string(61, 'x') + "...");
    EXPECT_EQ(e.GetPreset(-2, 0), e.GetPreset(1, 0)); // the flagged preset

    EXPECT_EQ(e.FindMatchingPresetIndex(0), 0);
    EXPECT_EQ(e.ApplyPreset(-2, 0), 0);
    EXPECT_EQ(e.changedWith, 255);
    EXPECT_FLOAT_EQ(e.GetParameterValueById(2), -0.5f);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT)); // preset 1 of list 0
    EXPECT_EQ(e.FindMatchingPresetIndex(0), 1);
    e.SetParameterValueById(1, 0.5000001f);
    EXPECT_EQ(e.FindMatchingPresetIndex(0), 1); // within the tolerance
    e.SetParameterValueById(1, 0.4f);
    EXPECT_EQ(e.FindMatchingPresetIndex(0), -1);
    const int32_t only[] = {0, 2};
    EXPECT_EQ(e.FindPresetByValues(only, 2, 0), 1);
    e.ApplyPreset(0, 0);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_WAS_RESETED));
    EXPECT_FALSE(e.TestStateFlag(EFFECT_MODIFIED));
    EXPECT_FLOAT_EQ(e.SetPresetTolerance(2.0f), 0.000001f);
}

namespace
{
// Three parameters and an extra chunk of settings that are no single number.
struct WithExtraChunk : ThreeParameters
{
    std::string chunk;
    const void* GetExtraChunk(int32_t* size) override
    {
        *size = static_cast<int32_t>(chunk.size());
        return chunk.empty() ? nullptr : chunk.data();
    }
    int32_t SetExtraChunk(const void* data, int32_t size) override
    {
        chunk.assign(static_cast<const char*>(data), static_cast<size_t>(size));
        return 0;
    }
};
} // namespace

TEST(EffectStateBlob, RoundTripsParametersModeAndExtraChunk)
{
    WithExtraChunk a;
    a.SetParameterValueById(0, 1.0f);
    a.SetParameterValueById(1, -1.0f);
    a.SetParameterValueById(2, 0.5f);
    a.SetModeBits(AE_MODE_BYPASS);
    int32_t n = 0;
    const int32_t* blob = a.GetStateBlob(&n);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(static_cast<uint32_t>(blob[6]), 0x80000000u); // the maximum
    EXPECT_EQ(blob[8], 0);
    a.chunk = "curve";
    blob = a.GetStateBlob(&n);
    ASSERT_EQ(n, 11 + 1 + 2); // the size word, then five bytes in two words
    const std::vector<int32_t> copy(blob, blob + n);
    WithExtraChunk b;
    EXPECT_EQ(b.SetStateBlob(copy.data(), n), 0);
    EXPECT_EQ(b.GetMode(), a.GetMode());
    EXPECT_EQ(b.chunk, "curve");
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_FLOAT_EQ(b.GetParameterValueById(id), a.GetParameterValueById(id));

    // A blob of another type applies nothing.
    ThreeParameters other;
    std::vector<int32_t> foreign = copy;
    foreign[1] = 77;
    EXPECT_EQ(other.SetStateBlob(foreign.data(), n), 0);
    EXPECT_FLOAT_EQ(other.GetParameterValueById(0), 0.0f);
}

TEST(EffectStateBlob, RefusesShortOrInconsistentBlobsAndAppliesNothing)
{
    WithExtraChunk source;
    source.chunk = "curve";
    source.SetParameterValueById(0, 1.0f);
    int32_t n = 0;
    const int32_t* made = source.GetStateBlob(&n);
    const std::vector<int32_t> good(made, made + n);
    struct Case
    {
        const char* name;
        int32_t word;  // -1: none changed
        int32_t value;
        int32_t count; // words given
    };
    const Case cases[] = {
        {"fewer words than a header", -1, 0, 4},
        {"length beyond the words given", -1, 0, 13},
        {"length below a header", 0, 4, 14},
        {"negative parameter count", 3, -1, 14},
        {"pair words do not match the count", 4, 4, 14},
        {"pairs beyond the length", 0, 10, 14},
        {"pairs out of order", 7, 2, 14},
        {"extra chunk beyond the length", 11, 40, 14},
        {"negative extra chunk size", 11, -5, 14},
    };
    EXPECT_EQ(WithExtraChunk().SetStateBlob(nullptr, 14), AE_ERR_NULL);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<int32_t> blob = BlobWithWord(good, c.word, c.value);
        WithExtraChunk target;
        EXPECT_EQ(target.SetStateBlob(blob.data(), c.count), AE_ERR_FAILED);
        EXPECT_FLOAT_EQ(target.GetParameterValueById(0), 0.0f);
        EXPECT_TRUE(target.chunk.empty());
        EXPECT_FALSE(target.TestStateFlag(EFFECT_MODIFIED));
    }
}
