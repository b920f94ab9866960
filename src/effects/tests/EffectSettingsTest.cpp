// Effect settings through the "AUFX" form of project files and the private-profile form.
#include "EffectTestKit.h"
#include "effects/EffectEditor.h"
#include "effects/EffectSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace fxtest;

namespace
{
constexpr int32_t kRich = 600;
constexpr int32_t kPlain = 601;
constexpr int32_t kGone = 602;

EffectRecipe RichRecipe()
{
    EffectRecipe r = PlainRecipe(3);
    r.buffers = {{10, "Curve", 0, 64, 4, 0, {}}, {11, "Print", 5, 16, 4, 0, {}}, {12, "Path", 8, 32, 1, 0, {}}};
    r.extraChunks = 2;
    return r;
}

struct SettingsTest : ::testing::Test
{
    void SetUp() override
    {
        RegisterTestEffect(kRich, RichRecipe());
        RegisterTestEffect(kPlain, PlainRecipe(2));
        RegisterTestEffect(kGone, PlainRecipe(1));
    }
    void TearDown() override
    {
        for (int32_t type : {kRich, kPlain, kGone, 171, 235, 148, 236, 238, 239})
            UnregisterTestEffect(type);
    }
};

IAudioEffect* MakeRich(float base)
{
    IAudioEffect* e = CreateAudioEffect(kRich, nullptr, 0);
    for (int32_t id = 0; id < 3; ++id)
    {
        e->SetParameterValueById(id, base + static_cast<float>(id) * 1.25f, false);
        e->Dispatch(20, nullptr, nullptr, id, static_cast<float>(0x10000000 + id)); // automation link
    }
    std::vector<uint8_t> curve(64);
    for (size_t i = 0; i < curve.size(); ++i)
        curve[i] = static_cast<uint8_t>(static_cast<int32_t>(i) * 3 + static_cast<int32_t>(base));
    e->WriteDataBuffer(10, curve.data(), 64, true);
    const uint8_t print[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    e->WriteDataBuffer(11, print, 16, true);
    e->SetDataBufferString("/impulses/hall.wav", 12, false);
    e->SetModeBits(AE_MODE_BYPASS);
    return e;
}

std::vector<uint8_t> WriteArray(IAudioEffect* const* effects, int32_t count)
{
    MemoryRiffFile file;
    EXPECT_EQ(WriteEffectArrayChunk(&file, effects, count, 0), 1);
    return file.TakeBytes();
}

// Reads an "AUFX" list written by WriteArray into `count` positions.
int32_t ReadArray(const std::vector<uint8_t>& bytes, IAudioEffect** effects, int32_t count)
{
    MemoryRiffFile file(bytes.data(), bytes.size());
    MMCKINFO aufx{};
    if (file.Descend(&aufx, nullptr) != MMSYSERR_NOERROR || aufx.fccType != kFxIdEffectArray)
        return -1;
    return ReadEffectArrayChunk(&file, &aufx, effects, count, nullptr);
}

int32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

std::string Id(const std::vector<uint8_t>& bytes, size_t at)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + at), 4);
}

std::vector<uint8_t> BufferBytes(IAudioEffect* e, int32_t id)
{
    int32_t size = 0;
    auto* data = static_cast<uint8_t*>(e->GetDataBuffer(id, &size, 0, nullptr, nullptr, 0));
    std::vector<uint8_t> bytes(data, data + (data != nullptr ? size : 0));
    e->ReleaseDataBuffer(id);
    return bytes;
}

// Every stored field of two effects of the kit (members of chains compared in order).
void ExpectSameEffect(IAudioEffect* a, IAudioEffect* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetEffectType(), b->GetEffectType());
    EXPECT_EQ(a->GetEffectClass(), b->GetEffectClass());
    EXPECT_EQ(a->GetMode(), b->GetMode());
    EXPECT_EQ(a->GetEffectFlags(), b->GetEffectFlags());
    ASSERT_EQ(a->GetParameterCount(), b->GetParameterCount());
    for (int32_t i = 0; i < a->GetParameterCount(); ++i)
    {
        EXPECT_EQ(a->GetParameterId(i), b->GetParameterId(i));
        EXPECT_EQ(a->GetParameterValue(i), b->GetParameterValue(i));
        EXPECT_EQ(a->Dispatch(21, nullptr, nullptr, i, 0.0f), b->Dispatch(21, nullptr, nullptr, i, 0.0f));
    }
    for (int32_t id : {10, 11, 12})
        EXPECT_EQ(BufferBytes(a, id), BufferBytes(b, id)) << "buffer " << id;
    auto* ta = dynamic_cast<TestSettingsEffect*>(a);
    auto* tb = dynamic_cast<TestSettingsEffect*>(b);
    if (ta != nullptr && tb != nullptr)
        EXPECT_EQ(ta->extras, tb->extras);
    ASSERT_EQ(a->GetEffectCount(), b->GetEffectCount());
    for (int32_t i = 0; i < a->GetEffectCount(); ++i)
        ExpectSameEffect(a->GetEffectAt(i), b->GetEffectAt(i));
}

void ReleaseAll(IAudioEffect** effects, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (effects[i] != nullptr)
            effects[i]->Release();
}
} // namespace

TEST_F(SettingsTest, ArrayRoundTripKeepsEveryFieldAndWritesTheSameBytesAgain)
{
    // Position 0: a chain with a rich effect and a sub-chain; 1: a hole; 2: a plain effect.
    IAudioEffect* chain = CreateAudioEffect(1, nullptr, 0);
    chain->AddEffect(MakeRich(2.0f));
    IAudioEffect* sub = CreateAudioEffect(1, nullptr, 0);
    sub->AddEffect(MakeRich(-3.0f));
    chain->AddEffect(sub);
    IAudioEffect* plain = CreateAudioEffect(kPlain, nullptr, 0);
    plain->SetParameterValueById(1, 42.5f, false);
    IAudioEffect* original[3] = {chain, nullptr, plain};
    const std::vector<uint8_t> first = WriteArray(original, 3);

    // The records at their places: LIST AUFX, LIST AFXE of the array's chain, its FXHD.
    ASSERT_GT(first.size(), 60u);
    EXPECT_EQ(Id(first, 0), "LIST");
    EXPECT_EQ(Word(first, 4), static_cast<int32_t>(first.size() - 8));
    EXPECT_EQ(Id(first, 8), "AUFX");
    EXPECT_EQ(Id(first, 12), "LIST");
    EXPECT_EQ(Id(first, 20), "AFXE");
    EXPECT_EQ(Id(first, 24), "FXHD");
    EXPECT_EQ(Word(first, 28), 36);
    EXPECT_EQ(Word(first, 32), GetEffectSettingsVersion());
    EXPECT_EQ(Word(first, 32), 192015681);
    EXPECT_EQ(Word(first, 40), 3); // three stored entries
    EXPECT_EQ(Word(first, 44), 1); // a chain
    EXPECT_EQ(Id(first, 68), "LIST");
    EXPECT_EQ(Id(first, 76), "AFXD");

    IAudioEffect* read[3] = {};
    ASSERT_EQ(ReadArray(first, read, 3), 1);
    ExpectSameEffect(chain, read[0]);
    ASSERT_NE(read[1], nullptr);
    EXPECT_EQ(read[1]->GetEffectType(), 3); // the hole kept its place as "no effect"
    ExpectSameEffect(plain, read[2]);

    EXPECT_EQ(WriteArray(read, 3), first);
    ReleaseAll(original, 3);
    ReleaseAll(read, 3);
    EXPECT_EQ(LiveTestEffects(), 0);
}

TEST_F(SettingsTest, EmptyArrayWritesNothingAndAnUnknownTypeComesBackUnchanged)
{
    IAudioEffect* none[2] = {nullptr, nullptr};
    MemoryRiffFile empty;
    EXPECT_EQ(WriteEffectArrayChunk(&empty, none, 2, 0), 1);
    EXPECT_TRUE(empty.Bytes().empty());
    EXPECT_EQ(WriteEffectArrayChunk(&empty, nullptr, 2, 0), 0);

    IAudioEffect* gone = CreateAudioEffect(kGone, nullptr, 0);
    gone->SetParameterValueById(0, 7.0f, false);
    IAudioEffect* original[2] = {gone, CreateAudioEffect(kPlain, nullptr, 0)};
    const std::vector<uint8_t> first = WriteArray(original, 2);
    ReleaseAll(original, 2);

    UnregisterTestEffect(kGone); // a type this program cannot create
    IAudioEffect* read[2] = {};
    ASSERT_EQ(ReadArray(first, read, 2), 1);
    ASSERT_NE(read[0], nullptr);
    EXPECT_EQ(read[0]->GetEffectType(), 3);
    EXPECT_NE(GetKeptSettings(read[0]), nullptr);
    EXPECT_EQ(read[1]->GetEffectType(), kPlain);
    EXPECT_EQ(WriteArray(read, 2), first);
    ReleaseAll(read, 2);
}

namespace
{
// A settings list by hand: one effect of a type and version with parameter records and data
// blocks, for the rules that only old files trigger.
struct HandWritten
{
    MemoryRiffFile file;
    MMCKINFO aufx{};
    MMCKINFO effect{};
    MMCKINFO content{};

    HandWritten(int32_t type, int32_t version, uint32_t mode = 0)
    {
        aufx.fccType = kFxIdEffectArray;
        file.CreateChunk(&aufx, MMIO_CREATELIST);
        effect.fccType = kFxIdEffect;
        file.CreateChunk(&effect, MMIO_CREATELIST);
        EffectSettingsHeader h;
        h.version = version;
        h.type = type;
        h.mode = mode;
        Chunk(kFxIdHeader, &h, sizeof h);
        content.fccType = kFxIdContent;
        file.CreateChunk(&content, MMIO_CREATELIST);
    }
    void Chunk(FOURCC id, const void* data, int32_t size)
    {
        MMCKINFO ck{};
        ck.ckid = id;
        file.CreateChunk(&ck, 0);
        file.Write(data, size);
        file.Ascend(&ck);
    }
    HandWritten& Parameter(int32_t id, float value, float minimum = -100.0f, float maximum = 100.0f)
    {
        EffectParameterRecord r;
        r.id = id;
        r.value = value;
        r.minimum = minimum;
        r.maximum = maximum;
        Chunk(kFxIdParameter, &r, sizeof r);
        return *this;
    }
    HandWritten& Block(int32_t id, int32_t kind, const std::vector<uint8_t>& bytes, int32_t statedSize = -1)
    {
        MMCKINFO list{};
        list.fccType = kFxIdDataList;
        file.CreateChunk(&list, MMIO_CREATELIST);
        const EffectDataHeader h{id, statedSize >= 0 ? statedSize : static_cast<int32_t>(bytes.size()), kind};
        Chunk(kFxIdDataHeader, &h, sizeof h);
        Chunk(kFxIdData, bytes.data(), static_cast<int32_t>(bytes.size()));
        file.Ascend(&list);
        return *this;
    }
    std::vector<uint8_t> Finish()
    {
        file.Ascend(&content);
        file.Ascend(&effect);
        file.Ascend(&aufx);
        return file.TakeBytes();
    }
};

IAudioEffect* ReadOne(const std::vector<uint8_t>& bytes, int32_t* result = nullptr)
{
    IAudioEffect* e[1] = {};
    const int32_t r = ReadArray(bytes, e, 1);
    if (result != nullptr)
        *result = r;
    return e[0];
}
} // namespace

TEST_F(SettingsTest, OldStereoEnhancerBecomesTheMultibandOne)
{
    RegisterTestEffect(171, PlainRecipe(6));
    EffectRecipe multiband;
    for (int32_t id : {7, 9, 13, 27, 30, 33, 36, 39, 45})
        multiband.parameters.push_back({id, "M", -100.0f, 100.0f, 5.0f, 0});
    RegisterTestEffect(235, multiband);
    HandWritten old(171, 192009008);
    for (int32_t id = 0; id < 6; ++id)
        old.Parameter(id, 10.0f + static_cast<float>(id));
    IAudioEffect* e = ReadOne(old.Finish());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), 235);
    const int32_t targets[] = {13, 27, 30, 33, 36, 39};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_FLOAT_EQ(e->GetParameterValueById(targets[i]), 10.0f + static_cast<float>(i));
    EXPECT_FLOAT_EQ(e->GetParameterValueById(7), 0.0f);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(9), 0.0f);
    e->Release();

    HandWritten recent(171, 192009009);
    recent.Parameter(0, 3.0f);
    e = ReadOne(recent.Finish());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetEffectType(), 171);
    e->Release();
}

TEST_F(SettingsTest, ParameterRecordRules)
{
    struct Case
    {
        int32_t type;
        int32_t version;
        int32_t id;
        float stored;
        int32_t readId;
        float expected;
    };
    const Case cases[] = {
        {148, 186126335, 1, 20.0f, 1, 12.0f},   // clamped to -12..12 before that version
        {148, 186126336, 1, 20.0f, 1, 20.0f},
        {238, 192015681, 76, 3.0f, 76, 2.0f},
        {236, 192015681, 17, 9.0f, 17, 0.0f},   // ignored: the default stays
        {236, 192015681, 15, 3.0f, 15, 4.0f},
        {239, 192015681, 8, 2.0f, 26, 2.0f},    // goes to 26; 27 gets the window size
    };
    for (const Case& c : cases)
    {
        EffectRecipe recipe;
        for (int32_t id : {1, 8, 15, 17, 26, 27, 76})
            recipe.parameters.push_back({id, "R", -100.0f, 5000.0f, 0.0f, 0});
        RegisterTestEffect(c.type, recipe);
        HandWritten h(c.type, c.version);
        h.Parameter(c.id, c.stored, -100.0f, 5000.0f);
        IAudioEffect* e = ReadOne(h.Finish());
        ASSERT_NE(e, nullptr) << c.type;
        EXPECT_FLOAT_EQ(e->GetParameterValueById(c.readId), c.expected) << c.type << " " << c.id;
        if (c.type == 239)
            EXPECT_FLOAT_EQ(e->GetParameterValueById(27), 1024.0f);
        e->Release();
    }
}

TEST_F(SettingsTest, DataBlocksKeepOrTakeTheStoredSize)
{
    // Stored 3 % smaller: the buffer keeps its 100 bytes; 6 % smaller: it takes the 94.
    EffectRecipe r;
    r.buffers = {{20, "Data", 0, 100, 1, 0, {}}, {21, "Other", 0, 100, 1, 0, {}}};
    RegisterTestEffect(kGone, r);
    HandWritten h(kGone, GetEffectSettingsVersion());
    h.Block(20, 2, std::vector<uint8_t>(97, 0xAB)).Block(21, 2, std::vector<uint8_t>(94, 0xCD));
    IAudioEffect* e = ReadOne(h.Finish());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetDataBufferSize(20), 100);
    EXPECT_EQ(BufferBytes(e, 20)[96], 0xAB);
    EXPECT_EQ(e->GetDataBufferSize(21), 94);
    e->Release();

    // A stated count beyond its data chunk fails the read; nothing stays alive.
    HandWritten bad(kGone, GetEffectSettingsVersion());
    bad.Block(20, 2, std::vector<uint8_t>(8, 1), 1 << 30);
    int32_t result = -1;
    EXPECT_EQ(ReadOne(bad.Finish(), &result), nullptr);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LiveTestEffects(), 0);
}

namespace
{
struct VisibleWindow : IEffectEditorWindow
{
    bool IsWindowAlive() override { return true; }
    bool IsVisible() override { return true; }
    EditorRect GetNormalPlacement() override { return {40, 50, 400, 300}; }
    void SetNormalPlacement(const EditorRect&) override {}
    EditorRect GetWorkArea() override { return {0, 0, 1920, 1080}; }
    void SendMessage(uint32_t, int64_t, int64_t) override {}
    void Repaint() override {}
    void CloseWithOk() override {}
    std::string GetTitle() override { return "editor"; }
};
} // namespace

TEST_F(SettingsTest, AnOpenEditorIsRememberedWithItsPosition)
{
    EffectRecipe r = PlainRecipe(1);
    r.capability = 1;
    RegisterTestEffect(kGone, r);
    IAudioEffect* e = CreateAudioEffect(kGone, nullptr, 0);
    VisibleWindow window;
    e->AttachEditorWindow(&window, nullptr, 3, false);
    IAudioEffect* array[1] = {e};
    const std::vector<uint8_t> bytes = WriteArray(array, 1);
    e->ClearEditor();
    e->Release();
    IAudioEffect* read = ReadOne(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->TestModeBits(0x800));
    int32_t x = 0;
    int32_t y = 0;
    read->GetEditorPosition(&x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 50);
    read->Release();
}

namespace
{
std::string TempIni(const char* name)
{
    const auto path = std::filesystem::temp_directory_path() / ("halmora-fx-" + std::to_string(getpid()) + name);
    std::filesystem::remove(path);
    return path.string();
}
} // namespace

TEST_F(SettingsTest, ProfileRecordsRoundTrip)
{
    const std::string ini = TempIni("-round.ini");
    IAudioEffect* e = MakeRich(1.5f);
    ASSERT_EQ(e->SaveSettings(ini.c_str(), 3), 1);
    IAudioEffect* back = CreateAudioEffect(kRich, nullptr, 0);
    ASSERT_EQ(back->LoadSettings(ini.c_str(), 3), 1);
    for (int32_t id = 0; id < 3; ++id)
    {
        EXPECT_FLOAT_EQ(back->GetParameterValueById(id), e->GetParameterValueById(id));
        EXPECT_EQ(back->Dispatch(19, nullptr, nullptr, id, 0.0f), e->Dispatch(19, nullptr, nullptr, id, 0.0f));
    }
    for (int32_t id : {10, 11})
        EXPECT_EQ(BufferBytes(back, id), BufferBytes(e, id)) << id;
    char text[64] = {};
    back->GetDataBufferString(text, 12, sizeof text);
    EXPECT_STREQ(text, "/impulses/hall.wav");
    e->Release();
    back->Release();
    std::filesystem::remove(ini);
}

TEST_F(SettingsTest, ProfileRecordsThatCannotBeTakenFailAlone)
{
    const std::string ini = TempIni("-bad.ini");
    char section[96];
    IAudioEffect* e = CreateAudioEffect(kRich, nullptr, 0);
    ASSERT_TRUE(e->GetSettingsName(section, sizeof section, 0));
    {
        std::ofstream out(ini);
        out << "[" << section << "]\n"
            << "P0000=12.5\n"                 // no comma: link 0
            << "P0002=not a number,5,P2\n"    // no value: the default stays
            << "B0010=64, 3, Curve\n"         // state 3: this buffer fails
            << "B0011=16, 0, Print\n"
            << "B0011_1=0102030405060708090a0b0c0d0e0f10\n"
            << "B0011_2=ffff\n"               // beyond the stated 16 bytes: not read
            << "B0012=32, 2, Path\n"          // compressed: cannot be read yet
            << "B0012_2_1=00ff\n";
    }
    EXPECT_EQ(e->LoadSettings(ini.c_str(), 0), 0);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(0), 12.5f);
    EXPECT_EQ(e->Dispatch(19, nullptr, nullptr, 0, 0.0f), 0);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(1), 0.0f); // missing key: default
    EXPECT_FLOAT_EQ(e->GetParameterValueById(2), 0.0f);
    const std::vector<uint8_t> print = BufferBytes(e, 11);
    ASSERT_EQ(print.size(), 16u);
    EXPECT_EQ(print[0], 1);
    EXPECT_EQ(print[15], 16);
    EXPECT_EQ(BufferBytes(e, 12), std::vector<uint8_t>(32, 0)); // defaults, not half read
    e->Release();
    std::filesystem::remove(ini);
}
