#include "metering/VisuAnalTuner.h"
#include "metering/VisuDataEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace halmora
{
namespace
{
// The tuner as its view sets it up, fed `seconds` of a sine (or noise for frequency 0).
NoteInfo Tune(VisuAnalTuner& tuner, CVisuDataEngine& e, int64_t& position, double frequency, double seconds)
{
    const int32_t rate = 44100;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> block(2 * 800);
    for (int32_t b = 0; b < seconds * rate / 800; ++b)
    {
        for (int32_t i = 0; i < 800; ++i)
        {
            const auto t = static_cast<double>(position + i) / rate;
            const float v = frequency > 0 ? static_cast<float>(0.3 * std::sin(2 * M_PI * frequency * t)) : noise(gen);
            block[static_cast<size_t>(2 * i)] = block[static_cast<size_t>(2 * i + 1)] = v;
        }
        e.Feed(false, false, block.data(), kVisuFormatFloat, 2, 800, 0, 800, 0, position);
        position += 800;
        tuner.Analyze();
    }
    VisuSettings settings;
    NoteInfo note;
    VisuAnalysisRequest request;
    request.settings = &settings;
    request.tunerNote = &note;
    EXPECT_TRUE(tuner.GetResults(&request));
    return note;
}

TEST(VisuAnalTuner, NotesOfSinesAndNoiseKeepsTheLastNote)
{
    CVisuDataEngine e(2);
    e.SetRingFormat(0, 2);
    auto& tuner = *new VisuAnalTuner(&e);
    tuner.SetTunerFormat(VISU_ANA_CONTINUOUS, 800, 2);
    e.RegisterAnalyzer(&tuner, 0);
    tuner.Prepare(1);
    int64_t position = 0;
    struct Case
    {
        double frequency;
        char letter, sharp;
        int32_t octave, index;
    };
    for (const Case& c : {Case{440.0, 'A', 0, 3, 0}, Case{415.30, 'G', 1, 2, 11}, Case{830.61, 'G', 1, 3, 11},
                          Case{82.41, 'E', 0, 0, 7}, Case{466.16, 'A', 1, 3, 1}})
    {
        const NoteInfo n = Tune(tuner, e, position, c.frequency, 0.4);
        EXPECT_EQ(n.letter, c.letter) << c.frequency;
        EXPECT_EQ(n.sharp, c.sharp) << c.frequency;
        EXPECT_EQ(n.octave, c.octave) << c.frequency;
        EXPECT_EQ(n.note, c.index) << c.frequency;
        EXPECT_NEAR(n.cents, 0.0, 3.0) << c.frequency;
        EXPECT_NEAR(n.frequency, c.frequency, c.frequency * 0.002) << c.frequency;
    }
    // 30 cents above A: +30.
    EXPECT_NEAR(Tune(tuner, e, position, 440.0 * std::pow(2.0, 0.3 / 12), 0.4).cents, 30.0, 3.0);
    // Noise has no pitch: the last note stays.
    const NoteInfo kept = Tune(tuner, e, position, 0.0, 0.2);
    EXPECT_EQ(kept.letter, 'A');
    EXPECT_NEAR(kept.cents, 30.0, 3.0);
}

TEST(VisuAnalTuner, PresetsAndTheirLowestNotes)
{
    TunerPreset guitar;
    BuildTunerPreset(&guitar, TunerPresetFromCommand(42935));
    EXPECT_EQ(guitar.id, 1);
    EXPECT_EQ(guitar.name, "Guitar E-Standard");
    ASSERT_EQ(guitar.notes.size(), 6u);
    EXPECT_NEAR(guitar.notes[0].frequency, 82.41, 0.01);
    EXPECT_EQ(guitar.notes[0].letter, 'E');
    EXPECT_NEAR(guitar.notes[5].frequency, 329.63, 0.01);
    TunerPreset bass;
    BuildTunerPreset(&bass, TunerPresetFromCommand(42945));
    ASSERT_EQ(bass.notes.size(), 5u);
    EXPECT_NEAR(bass.notes[0].frequency, 29.14, 0.01);
    TunerPreset ukulele;
    BuildTunerPreset(&ukulele, 12);
    EXPECT_NEAR(ukulele.notes[3].frequency, 1760.0, 0.01);
    TunerPreset chromatic;
    BuildTunerPreset(&chromatic, TunerPresetFromCommand(42934));
    EXPECT_EQ(chromatic.id, 0);
    EXPECT_TRUE(chromatic.notes.empty());

    // The bass preset's first note lowers the detector's range (0.9 × 29.14 Hz).
    CVisuDataEngine e(2);
    VisuAnalTuner tuner(&e);
    tuner.SetTunerFormat(VISU_ANA_CONTINUOUS, 800, 2);
    tuner.SetTunerParams(1, 44100, 300, 250, 0.9 * bass.notes[0].frequency, 1.12 * bass.notes.back().frequency);
    EXPECT_NEAR(tuner.Detector().MinFrequency(), 26.2, 0.05);
    EXPECT_EQ(tuner.Detector().MaxLag(), static_cast<int32_t>(std::ceil(44100 / tuner.Detector().MinFrequency())));
}
} // namespace
} // namespace halmora
