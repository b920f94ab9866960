#include "bounce/BounceDialogRules.h"

#include "formats/VideoExport.h"
#include "formats/WriterDispatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace halmora::bounce
{
namespace
{
struct RuleCase
{
    const char* what;
    std::function<void(BouncingHandler&, BounceDialogState&)> set;
    std::function<void(const BouncingHandler&, const BouncePermissions&)> check;
};

TEST(BounceDialogRules, Cases)
{
    const RuleCase cases[] = {
        {"realtime allows only wave and no job",
         [](BouncingHandler& h, BounceDialogState&)
         {
             h.RealtimeBouncing = 1;
             h.FormatType = kExportMp3;
             BounceFormatOptions() = 1;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_FALSE(p.mp3 || p.aiff || p.ogg || p.flac || p.mxf);
             EXPECT_EQ(BounceFormatOptions(), 0);
             EXPECT_EQ(h.FormatType, 0);
             EXPECT_TRUE(p.formatDropped);
             EXPECT_FALSE(p.addJob);
             EXPECT_FALSE(p.generate);
         }},
        {"Ogg resets the channel mode and the bit depths",
         [](BouncingHandler& h, BounceDialogState&)
         {
             h.FormatType = kExportOgg;
             h.Stereo = 3;
             h.Bits24 = 1;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_EQ(h.Stereo, 0);
             EXPECT_EQ(h.Bits24, 0);
             EXPECT_FALSE(p.channels);
             EXPECT_FALSE(p.bitDepths);
         }},
        {"8-bit then FLAC clears 8-bit",
         [](BouncingHandler& h, BounceDialogState&)
         {
             h.Bits8 = 1;
             h.FormatType = kExportFlac;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_FALSE(p.bits8);
             EXPECT_EQ(h.Bits8, 0);
             EXPECT_EQ(BitResolutionOf(h), 16);
         }},
        {"surround with the AC3 encoder",
         [](BouncingHandler& h, BounceDialogState& s)
         {
             h.SurroundMode = 1;
             s.surroundAc3 = true;
             s.ac3PathEmpty = false;
             s.mp3SurroundSupport = true;
         },
         [](const BouncingHandler&, const BouncePermissions& p)
         {
             EXPECT_FALSE(p.stereoTracks || p.riff64 || p.mp3Surround || p.generate);
             EXPECT_TRUE(p.surroundOptions && p.ac3);
             EXPECT_FALSE(p.multitrack || p.aiff || p.ogg);
         }},
        {"a wave codec fixes the sample format",
         [](BouncingHandler& h, BounceDialogState&)
         {
             h.Writer.reset(CreateVideoExport(kExportWave, 0));
             h.WriterKind = 0;
             h.Bits32Float = 1;
             h.Stereo = 1;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_FALSE(p.sampleRate || p.channels || p.bitDepths);
             EXPECT_EQ(h.Bits32Float, 0);
             EXPECT_EQ(h.Stereo, 0);
             EXPECT_TRUE(h.Writer);
         }},
        {"16-bit processing forbids float",
         [](BouncingHandler& h, BounceDialogState& s)
         {
             s.internal16Bit = true;
             h.Bits32Float = 1;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_FALSE(p.highResolution || p.floatBox);
             EXPECT_EQ(h.Bits32Float, 0);
         }},
        {"object mode",
         [](BouncingHandler& h, BounceDialogState& s)
         {
             s.objectMode = true;
             h.Generate = 3;
             h.CloseWaveAfterBouncing = 1;
         },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_TRUE(p.addSamples && p.objectMode);
             EXPECT_FALSE(p.multitrack || p.activeTrack);
             EXPECT_EQ(h.Generate, 0);
             EXPECT_EQ(h.CloseWaveAfterBouncing, 0);
         }},
        {"DVD-Video is 48 kHz",
         [](BouncingHandler&, BounceDialogState& s) { s.dvdVideo = true; },
         [](const BouncingHandler& h, const BouncePermissions& p)
         {
             EXPECT_EQ(h.SampleRate, 48000);
             EXPECT_FALSE(p.sampleRate || p.mp3 || p.generate);
         }},
        {"left and right forbids replacing",
         [](BouncingHandler&, BounceDialogState& s) { s.leftAndRight = true; },
         [](const BouncingHandler&, const BouncePermissions& p) { EXPECT_FALSE(p.replace); }},
    };
    for (const RuleCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        BouncingHandler h;
        BounceDialogState s;
        BounceFormatOptions() = 0;
        c.set(h, s);
        const BouncePermissions p = UpdateBounceControls(h, s);
        EXPECT_EQ(h.Updating, 0);
        c.check(h, p);
    }
    BounceFormatOptions() = 0;
}
} // namespace
} // namespace halmora::bounce
