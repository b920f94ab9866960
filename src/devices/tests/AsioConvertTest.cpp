// The converters against a table written out by hand: the bytes each driver type holds for a
// few values, both ways.
#include "devices/AsioConvert.h"

#include "devices/DeviceOptions.h"
#include "platform/audio/AsioDriver.h"
#include "dsp/Dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using halmora::AsioToDeviceFormat;
using halmora::AsioToFloat;
using halmora::FloatToAsio;

using Bytes = std::vector<uint8_t>;

// The little-endian bytes of 0.5, -0.25, 1.0 and -1.0 written to each type, and the floats
// those bytes read back as.
struct TypeRow
{
    int32_t little;
    int32_t big; // -1: no big-endian twin
    Bytes bytes;
    std::vector<float> readBack;
};

const std::vector<TypeRow>& Table()
{
    static const std::vector<TypeRow> table = {
        {kAsioInt16Lsb, kAsioInt16Msb, {0x00, 0x40, 0x00, 0xE0, 0xFF, 0x7F, 0x00, 0x80}, {0.5f, -0.25f, 32767.0f / 32768.0f, -1.0f}},
        {kAsioInt24Lsb, kAsioInt24Msb, {0x00, 0x00, 0x40, 0x00, 0x00, 0xE0, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80},
         {0.5f, -0.25f, 8388607.0f / 8388608.0f, -1.0f}},
        {kAsioInt32Lsb, kAsioInt32Msb, {0, 0, 0, 0x40, 0, 0, 0, 0xE0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80},
         {0.5f, -0.25f, 1.0f, -1.0f}},
        {kAsioFloat32Lsb, kAsioFloat32Msb, {0, 0, 0, 0x3F, 0, 0, 0x80, 0xBE, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0xBF},
         {0.5f, -0.25f, 1.0f, -1.0f}},
        {kAsioFloat64Lsb, -1, {0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 0, 0, 0, 0, 0, 0, 0xD0, 0xBF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                               0, 0, 0, 0, 0, 0, 0xF0, 0xBF},
         {0.5f, -0.25f, 1.0f, -1.0f}},
        {kAsioInt32Lsb16, kAsioInt32Msb16, {0x00, 0x40, 0, 0, 0x00, 0xE0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0x00, 0x80, 0xFF, 0xFF},
         {0.5f, -0.25f, 32767.0f / 32768.0f, -1.0f}},
        {kAsioInt32Lsb18, kAsioInt32Msb18, {0, 0, 0x01, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0xFE, 0xFF},
         {0.5f, -0.25f, 131071.0f / 131072.0f, -1.0f}},
        {kAsioInt32Lsb20, kAsioInt32Msb20, {0, 0, 0x04, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0, 0, 0, 0xF8, 0xFF},
         {0.5f, -0.25f, 524287.0f / 524288.0f, -1.0f}},
        {kAsioInt32Lsb24, kAsioInt32Msb24, {0, 0, 0x40, 0, 0, 0, 0xE0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80, 0xFF},
         {0.5f, -0.25f, 8388607.0f / 8388608.0f, -1.0f}},
    };
    return table;
}

Bytes Reversed(const Bytes& bytes, int32_t size)
{
    Bytes out = bytes;
    for (size_t i = 0; i < out.size(); i += static_cast<size_t>(size))
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i) + size);
    return out;
}

class AsioConvertTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::ResetDeviceOptions();
        halmora::SetDitherSettings(halmora::kDitherNone, 0.5f);
    }
    void TearDown() override { halmora::SetDitherSettings(halmora::kDitherTriangular, 0.5f); }
    uint8_t scratch[256] = {};
};

TEST_F(AsioConvertTest, EveryTypeBothWaysAsTheTableSays)
{
    const float values[4] = {0.5f, -0.25f, 1.0f, -1.0f};
    for (const TypeRow& row : Table())
        for (const int32_t type : {row.little, row.big})
        {
            if (type < 0)
                continue;
            const int32_t size = halmora::GetAsioSampleBytes(type);
            const Bytes expected = type == row.little ? row.bytes : Reversed(row.bytes, size);
            Bytes written(expected.size() + 4, 0xAA);
            uint8_t* cursor = written.data();
            ASSERT_EQ(FloatToAsio(type, &cursor, values, 4, 1, nullptr, nullptr), 1) << type;
            EXPECT_EQ(cursor, written.data() + expected.size());
            EXPECT_EQ(Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected)
                << "type " << type;
            EXPECT_EQ(written.back(), 0xAA);

            float back[4] = {};
            ASSERT_EQ(AsioToFloat(type, expected.data(), back, 4, false, scratch), 1);
            EXPECT_EQ(std::vector<float>(back, back + 4), row.readBack) << "type " << type;

            // Gained and added into every second float.
            float mixed[8] = {1, 9, 1, 9, 1, 9, 1, 9};
            ASSERT_EQ(halmora::AddAsioToFloat(type, expected.data(), mixed, 4, true, 0.5f, scratch), 1);
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(mixed[2 * i], 1.0f + 0.5f * row.readBack[static_cast<size_t>(i)]) << type;
                EXPECT_EQ(mixed[2 * i + 1], 9.0f);
            }
        }
}

TEST_F(AsioConvertTest, DeviceFormatsFollowTheConversionMatrix)
{
    struct Case
    {
        int32_t type;
        int32_t deviceBits;
        std::vector<int32_t> expected; // empty: not converted
    };
    const std::vector<Case> cases = {
        {kAsioInt16Lsb, 16, {16384, -8192, 32767, -32768}},
        {kAsioInt16Lsb, 24, {}},
        {kAsioInt16Lsb, 32, {}},
        {kAsioInt24Lsb, 16, {16384, -8192, 32767, -32768}},
        {kAsioInt24Lsb, 24, {4194304, -2097152, 8388607, -8388608}},
        {kAsioInt24Lsb, 32, {}},
        {kAsioInt32Lsb, 16, {16384, -8192, 32767, -32768}},
        {kAsioInt32Lsb, 32, {1073741824, -536870912, INT32_MAX, INT32_MIN}},
        {kAsioFloat32Lsb, 16, {16384, -8192, 32767, -32768}},
        {kAsioFloat32Lsb, 24, {}},
        {kAsioFloat32Lsb, 32, {1073741824, -536870912, INT32_MAX, INT32_MIN}},
        {kAsioFloat64Lsb, 32, {1073741824, -536870912, INT32_MAX, INT32_MIN}},
        {kAsioInt32Lsb20, 16, {16384, -8192, 32767, -32768}},
        {kAsioInt32Lsb20, 32, {1073741824, -536870912, 2147479552, INT32_MIN}},
        {kAsioInt32Msb24, 16, {16384, -8192, 32767, -32768}},
    };
    for (const Case& c : cases)
    {
        const TypeRow* row = nullptr;
        for (const TypeRow& r : Table())
            if (r.little == c.type || r.big == c.type)
                row = &r;
        const int32_t size = halmora::GetAsioSampleBytes(c.type);
        const Bytes source = c.type == row->little ? row->bytes : Reversed(row->bytes, size);
        uint8_t out[16];
        std::memset(out, 0x5A, sizeof out);
        const uint8_t* cursor = source.data();
        const int32_t converted = AsioToDeviceFormat(c.type, &cursor, out, 4, c.deviceBits, false, scratch);
        if (c.expected.empty())
        {
            EXPECT_EQ(converted, 0) << c.type << " to " << c.deviceBits;
            EXPECT_EQ(out[0], 0x5A);
            continue;
        }
        ASSERT_EQ(converted, 1) << c.type << " to " << c.deviceBits;
        EXPECT_EQ(cursor, source.data() + source.size());
        for (int i = 0; i < 4; ++i)
        {
            int32_t v = 0;
            if (c.deviceBits == 16)
                v = static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8));
            else if (c.deviceBits == 24)
                v = static_cast<int32_t>((out[3 * i] << 8) | (out[3 * i + 1] << 16) | (out[3 * i + 2] << 24)) >> 8;
            else
                std::memcpy(&v, out + 4 * i, 4);
            EXPECT_EQ(v, c.expected[static_cast<size_t>(i)]) << c.type << " to " << c.deviceBits << " #" << i;
        }
    }
}

TEST_F(AsioConvertTest, EdgesOfTheConverters)
{
    // A 64-bit float beyond full scale is clipped at both ends of a 32-bit device.
    const double big[2] = {2.5, -3.0};
    int32_t out32[2] = {};
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(big);
    ASSERT_EQ(AsioToDeviceFormat(kAsioFloat64Lsb, &cursor, out32, 2, 32, false, scratch), 1);
    EXPECT_EQ(out32[0], INT32_MAX);
    EXPECT_EQ(out32[1], INT32_MIN);

    // Averaging a second channel into a mono record: each half rounded toward zero.
    const int16_t second[2] = {31, -31};
    int16_t record[2] = {100, -101};
    cursor = reinterpret_cast<const uint8_t*>(second);
    ASSERT_EQ(halmora::MixAsioIntoDeviceFormat(kAsioInt16Lsb, &cursor, record, 2, 16, false, scratch), 1);
    EXPECT_EQ(record[0], 65);
    EXPECT_EQ(record[1], -65);

    // Big-endian input stays as the driver left it.
    const uint8_t driver[4] = {0x40, 0x00, 0xC0, 0x00};
    uint8_t copy[4];
    std::memcpy(copy, driver, 4);
    float f[2] = {};
    ASSERT_EQ(AsioToFloat(kAsioInt16Msb, driver, f, 2, false, scratch), 1);
    EXPECT_EQ(f[0], 0.5f);
    EXPECT_EQ(f[1], -0.5f);
    EXPECT_EQ(std::memcmp(driver, copy, 4), 0);

    // Types without a converter leave the destination alone.
    uint8_t untouched[16];
    std::memset(untouched, 0x77, sizeof untouched);
    uint8_t* write = untouched;
    const float one[2] = {0.5f, 0.5f};
    EXPECT_EQ(FloatToAsio(kAsioFloat64Msb, &write, one, 2, 1, nullptr, nullptr), 0);
    EXPECT_EQ(FloatToAsio(32 /* a DSD type */, &write, one, 2, 1, nullptr, nullptr), 0);
    EXPECT_EQ(write, untouched);
    EXPECT_EQ(untouched[0], 0x77);
    EXPECT_EQ(AsioToFloat(kAsioFloat64Msb, untouched, f, 2, false, scratch), 0);

    // The program's stereo float type: the left channel, or both into a stereo 32-bit device.
    const float stereo[4] = {0.5f, -0.5f, 0.25f, -0.25f};
    float left[2] = {};
    ASSERT_EQ(AsioToFloat(halmora::kAsioStereoFloat, stereo, left, 2, false, scratch), 1);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(left[1], 0.25f);
    int32_t both[4] = {};
    cursor = reinterpret_cast<const uint8_t*>(stereo);
    ASSERT_EQ(AsioToDeviceFormat(halmora::kAsioStereoFloat, &cursor, both, 2, 32, true, scratch), 1);
    EXPECT_EQ(both[1], -1073741824);
    EXPECT_EQ(both[3], -536870912);

    // Integers of 16 bits into a 24-bit container type and into floats.
    const int16_t ints[2] = {0x1234, -2};
    uint8_t into[8] = {};
    write = into;
    ASSERT_EQ(halmora::IntToAsio(kAsioInt32Lsb24, &write, ints, 2, 16, 1), 1);
    int32_t container[2];
    std::memcpy(container, into, 8);
    EXPECT_EQ(container[0], 0x123400);
    EXPECT_EQ(container[1], -512);
    float asFloat[2] = {};
    write = reinterpret_cast<uint8_t*>(asFloat);
    ASSERT_EQ(halmora::IntToAsio(kAsioFloat32Lsb, &write, ints, 2, 16, 1), 1);
    EXPECT_EQ(asFloat[0], 0x1234 / 32768.0f);
}

TEST_F(AsioConvertTest, SilenceStaysSilentAndDitherStaysBelowTheLastBit)
{
    halmora::SetDitherSettings(halmora::kDitherTriangular, 0.5f);
    // 32-bit output with 24 dither bits: the dither stage runs, except on an all-zero block.
    std::vector<float> zeros(64, 0.0f);
    std::vector<int32_t> out(64, 0x11111111);
    uint8_t* write = reinterpret_cast<uint8_t*>(out.data());
    ASSERT_EQ(FloatToAsio(kAsioInt32Lsb, &write, zeros.data(), 64, 1, nullptr, nullptr), 1);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int32_t v) { return v == 0; }));

    std::vector<float> signal(64);
    for (int i = 0; i < 64; ++i) signal[static_cast<size_t>(i)] = std::sin(i * 0.1f) * 0.5f;
    write = reinterpret_cast<uint8_t*>(out.data());
    ASSERT_EQ(FloatToAsio(kAsioInt32Lsb, &write, signal.data(), 64, 1, nullptr, nullptr), 1);
    int32_t differing = 0;
    for (int i = 0; i < 64; ++i)
    {
        const double exact = std::trunc(static_cast<double>(signal[static_cast<size_t>(i)]) * 2147483648.0);
        EXPECT_LT(std::fabs(out[static_cast<size_t>(i)] - exact), 256.0) << i; // one 24-bit step
        differing += out[static_cast<size_t>(i)] != exact;
    }
    EXPECT_GT(differing, 0);
}

// Blocks long enough for the wide loops (and an odd tail), read from both source strides and
// written to both destination steps: every sample as the one-sample rule says, and nothing
// written past the block.
TEST_F(AsioConvertTest, LongBlocksFollowTheSampleRuleInEveryLoop)
{
    constexpr int32_t kCount = 37;
    std::vector<float> source(2 * kCount);
    const float edges[] = {1.5f, -1.5f, 1.0f, -1.0f, 0.99999994f, -0.99999994f, 0.0f, 1e-9f, -1e-9f};
    for (int32_t i = 0; i < 2 * kCount; ++i)
        source[static_cast<size_t>(i)] = i < 9 ? edges[i] : std::sin(static_cast<float>(i) * 0.37f) * 0.9f;
    struct Case
    {
        int32_t type;
        int32_t bits;
        bool big;
    };
    for (const Case c : {Case{kAsioInt16Lsb, 16, false}, Case{kAsioInt24Lsb, 24, false}, Case{kAsioInt32Lsb, 32, false},
                         Case{kAsioInt24Msb, 24, true}})
        for (const int32_t stride : {1, 2})
        {
            const int32_t size = c.bits / 8;
            Bytes out(static_cast<size_t>(kCount * size + 8), 0xAA);
            uint8_t* write = out.data();
            ASSERT_EQ(FloatToAsio(c.type, &write, source.data(), kCount, stride, nullptr, nullptr), 1);
            EXPECT_EQ(write, out.data() + kCount * size);
            EXPECT_TRUE(std::all_of(out.end() - 8, out.end(), [](uint8_t b) { return b == 0xAA; }));
            const double full = std::ldexp(1.0, c.bits - 1);
            std::vector<float> expectedBack(kCount);
            for (int32_t i = 0; i < kCount; ++i)
            {
                const double x = std::trunc(static_cast<double>(source[static_cast<size_t>(i * stride)]) * full);
                const int64_t want = static_cast<int64_t>(std::clamp(x, -full, full - 1.0));
                int64_t got = 0;
                for (int32_t b = 0; b < size; ++b)
                {
                    const uint8_t byte = out[static_cast<size_t>(i * size + (c.big ? size - 1 - b : b))];
                    got |= static_cast<int64_t>(byte) << (8 * b);
                }
                got = got >= full ? got - 2 * static_cast<int64_t>(full) : got;
                ASSERT_EQ(got, want) << "type " << c.type << " stride " << stride << " sample " << i;
                expectedBack[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(want) / full);
            }
            for (const bool stereo : {false, true})
            {
                const Bytes exact(out.begin(), out.end() - 8); // a read past the block shows up
                std::vector<float> back(static_cast<size_t>(2 * kCount), 7.0f);
                ASSERT_EQ(AsioToFloat(c.type, exact.data(), back.data(), kCount, stereo, scratch), 1);
                for (int32_t i = 0; i < kCount; ++i)
                    ASSERT_EQ(back[static_cast<size_t>(stereo ? 2 * i : i)], expectedBack[static_cast<size_t>(i)])
                        << "type " << c.type << " sample " << i;
                EXPECT_EQ(back[stereo ? 1 : kCount], 7.0f);
            }
        }

    // 32-bit floats are copied bit for bit (a -0 among other samples too); a block of zeros of
    // either sign is written as zero bytes.
    source[3] = -0.0f;
    std::vector<float> copy(kCount);
    uint8_t* write = reinterpret_cast<uint8_t*>(copy.data());
    ASSERT_EQ(FloatToAsio(kAsioFloat32Lsb, &write, source.data(), kCount, 1, nullptr, nullptr), 1);
    EXPECT_EQ(std::memcmp(copy.data(), source.data(), kCount * 4), 0);
    const std::vector<float> negativeZeros(kCount, -0.0f);
    write = reinterpret_cast<uint8_t*>(copy.data());
    ASSERT_EQ(FloatToAsio(kAsioFloat32Lsb, &write, negativeZeros.data(), kCount, 1, nullptr, nullptr), 1);
    EXPECT_TRUE(std::all_of(copy.begin(), copy.end(), [](float v) { return !std::signbit(v) && v == 0.0f; }));
}
} // namespace
