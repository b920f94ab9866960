// Editors opened again after a load, copies of effect arrays, a double in a data buffer.
#include "EffectTestKit.h"
#include "effects/AudioEffect.h"
#include "effects/EffectArrayOps.h"
#include "effects/EffectEditor.h"
#include "effects/EffectServicesInstall.h"
#include "model/base/ExecListOps.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/effectchains/EffectTypes.h"
#include "model/program/NotifySignals.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EffectsServices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace fxtest;

namespace
{
constexpr int32_t kEditable = 630;
constexpr int32_t kOther = 631;

std::vector<IAudioEffect*> g_opened;

struct TrackEditorWindow : IEffectEditorWindow
{
    std::vector<std::pair<uint32_t, int64_t>> sent;
    bool IsWindowAlive() override { return true; }
    bool IsVisible() override { return true; }
    EditorRect GetNormalPlacement() override { return {}; }
    void SetNormalPlacement(const EditorRect&) override {}
    EditorRect GetWorkArea() override { return {0, 0, 1000, 800}; }
    void SendMessage(uint32_t message, int64_t, int64_t value) override { sent.emplace_back(message, value); }
    void Repaint() override {}
    void CloseWithOk() override {}
    std::string GetTitle() override { return "Track effect"; }
};

class NoCopyEffect : public CAudioEffect
{
public:
    NoCopyEffect() : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE) { SetEffectType(632); }
    IAudioEffect* CloneNew() override { return nullptr; }
};

bool RecordOpening(IAudioEffect* effect, const EffectEditorContext& context)
{
    EXPECT_EQ(context.ownerKind, 3);
    g_opened.push_back(effect);
    return true;
}

struct ArrayOpsTest : ::testing::Test
{
    void SetUp() override
    {
        EffectRecipe editable = PlainRecipe(1);
        editable.capability = 1;
        RegisterTestEffect(kEditable, editable);
        RegisterTestEffect(kOther, PlainRecipe(1));
        g_opened.clear();
    }
    void TearDown() override
    {
        halmora::seams::Reset<halmora::seams::EffectsServices>();
        UnregisterTestEffect(kEditable);
        UnregisterTestEffect(kOther);
    }
};
} // namespace

TEST_F(ArrayOpsTest, EditorsThatWereOpenOpenOnceAfterALoad)
{
    // A chain holding a sub-chain: the editor of the marked effect inside opens, the unmarked
    // one and the one that cannot show an editor stay closed.
    const int32_t innerTypes[] = {kEditable, kEditable};
    IAudioEffect* inner = CreateEffectChainFromTypes(innerTypes, 2, nullptr, nullptr);
    const int32_t outerTypes[] = {kOther};
    IAudioEffect* outer = CreateEffectChainFromTypes(outerTypes, 1, nullptr, nullptr);
    ASSERT_EQ(outer->AddEffect(inner), 0);
    IAudioEffect* marked = inner->GetEffectAt(1);
    marked->SetModeBits(AE_MODE_EDITOR_OPEN);
    outer->GetEffectAt(0)->SetModeBits(AE_MODE_EDITOR_OPEN); // no editor to show
    IAudioEffect* array[2] = {nullptr, outer};

    // Without the effect windows nothing opens and the bit stays.
    EXPECT_EQ(ReopenArrayEffectEditors(nullptr, array, 2, 3, nullptr, nullptr), 0);
    EXPECT_NE(marked->TestModeBits(AE_MODE_EDITOR_OPEN), 0u);

    halmora::seams::EffectsServices windows{};
    windows.openEffectEditor = RecordOpening;
    halmora::seams::Install(windows);
    EXPECT_EQ(ReopenArrayEffectEditors(nullptr, array, 2, 3, nullptr, nullptr), 1);
    EXPECT_EQ(g_opened, std::vector<IAudioEffect*>{marked});
    EXPECT_EQ(marked->TestModeBits(AE_MODE_EDITOR_OPEN), 0u);
    EXPECT_EQ(ReopenArrayEffectEditors(nullptr, array, 2, 3, nullptr, nullptr), 0);

    // An editor that marks itself again while it opens does not keep the walk going forever.
    windows.openEffectEditor = [](IAudioEffect* effect, const EffectEditorContext&)
    {
        effect->SetModeBits(AE_MODE_EDITOR_OPEN);
        return true;
    };
    halmora::seams::Install(windows);
    marked->SetModeBits(AE_MODE_EDITOR_OPEN);
    EXPECT_LE(ReopenArrayEffectEditors(nullptr, array, 2, 3, nullptr, nullptr), 4);
    outer->Release();
}

TEST_F(ArrayOpsTest, ArrayCopiesAreCompleteOrNone)
{
    IAudioEffect* array[3] = {CreateAudioEffect(kEditable, nullptr, 0), nullptr,
                              CreateAudioEffect(kOther, nullptr, 0)};
    array[0]->SetParameterValueById(0, 0.75f, false);
    IAudioEffect** copy = CloneEffectArray(array, 3, 4);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy[0], nullptr);
    EXPECT_NE(copy[0], array[0]);
    EXPECT_FLOAT_EQ(copy[0]->GetParameterValueById(0), 0.75f);
    EXPECT_EQ(copy[1], nullptr);
    GlobalEffectList list{copy, 3};
    ReleaseEffectList(&list);
    EXPECT_EQ(list.effects, nullptr);
    EXPECT_EQ(list.count, 0);

    // The second copy fails: no array, and the first copy is released again (the leak check
    // of the sanitizer build sees it otherwise).
    array[2]->Release();
    array[2] = new NoCopyEffect();
    EXPECT_EQ(CloneEffectArray(array, 3, 4), nullptr);
    EXPECT_EQ(CloneEffectArray(array, 0, 4), nullptr);
    for (IAudioEffect* e : {array[0], array[2]})
        e->Release();
}

TEST_F(ArrayOpsTest, DoubleDataBufferAndContextKinds)
{
    EffectRecipe recipe = PlainRecipe(1);
    recipe.buffers = {{40, "Rate", 0, 8, 8, 0, {}}, {41, "Wide", 0, 16, 8, 0, {}}};
    RegisterTestEffect(kOther, recipe);
    IAudioEffect* e = CreateAudioEffect(kOther, nullptr, 0);
    SetDataBufferDouble(e, 40, 2.5);
    SetDataBufferDouble(e, 41, 2.5); // not 8 bytes: untouched
    SetDataBufferDouble(e, 42, 2.5); // no such buffer
    double stored = 0.0;
    int32_t size = 0;
    std::memcpy(&stored, e->GetDataBuffer(40, &size, 0, nullptr, nullptr, 0), sizeof stored);
    e->ReleaseDataBuffer(40);
    EXPECT_DOUBLE_EQ(stored, 2.5);
    const auto* wide = static_cast<const double*>(e->GetDataBuffer(41, &size, 0, nullptr, nullptr, 0));
    EXPECT_DOUBLE_EQ(wide[0], 0.0);
    e->ReleaseDataBuffer(41);
    e->Release();

    for (int32_t kind = 0; kind < 8; ++kind)
        EXPECT_EQ(IsContextKind2To5(kind), kind >= 2 && kind <= 5) << kind;
}

// The editors of a track's effects hear of the track's changes through the notification.
TEST_F(ArrayOpsTest, TrackEditorsFollowTheirTrack)
{
    halmora::effects::ConnectEffectSignals();
    const int32_t innerTypes[] = {kEditable};
    IAudioEffect* inner = CreateEffectChainFromTypes(innerTypes, 1, nullptr, nullptr);
    const int32_t outerTypes[] = {kOther};
    IAudioEffect* outer = CreateEffectChainFromTypes(outerTypes, 1, nullptr, nullptr);
    ASSERT_EQ(outer->AddEffect(inner), 0);
    TrackEditorWindow window;
    IEffectEditorWindow* slot = nullptr;
    inner->GetEffectAt(0)->AttachEditorWindow(&window, &slot, 3, false);
    ProjektInfo project{};
    InitList(&project.pi_Tracks, nullptr);
    SampleInfo track{};
    track.si_Index = 4;
    IAudioEffect* chains[1] = {outer};
    track.si_EffectChains = chains;
    track.si_EffectChainCount = 1;
    AddTailLocked(&project.pi_Tracks, &track, &project.pi_Mode, -2);

    halmora::model::TrackChangedSignal()(&project, &track, NotifyType::Removed, 0);
    halmora::model::TrackChangedSignal()(&project, nullptr, NotifyType::Name, 0);
    halmora::model::TrackChangedSignal()(&project, &track, NotifyType::Moved, 0);
    const std::vector<std::pair<uint32_t, int64_t>> expected = {{kEditorUpdateMessage, 4},
                                                                {kEditorRefreshMessage, 0}};
    EXPECT_EQ(window.sent, expected);
    EXPECT_FALSE(OnTrackChangedForEffects(&project, &track, 4));
    inner->GetEffectAt(0)->AttachEditorWindow(nullptr, &slot, 3, false);
    outer->Release();
}
