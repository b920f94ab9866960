// What the tests of the recording side of the device layer share: a stand-in for the record
// engine's part (record buffers handed to a unit, MM_WIM_DATA taken in sequence order and the
// buffers given back), input WAV files with a pattern, and takes made over WAV files.
#pragma once

#include "DeviceTestSupport.h"

#include "devices/DiskCache.h"
#include "devices/RecordFillBuffers.h"
#include "devices/RecordUnit.h"
#include "model/base/ExecListOps.h"
#include "model/store/FileLayer.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "platform/audio/WaveApi.h"
#include "platform/audio/core/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace recordtest
{
// A 16-bit pattern that differs in every frame and channel.
inline int16_t PatternValue(int64_t frame, int32_t channel)
{
    return static_cast<int16_t>(((frame * 37 + channel * 11939) % 60001) - 30000);
}
inline std::vector<uint8_t> PatternBytes(int64_t frames, int32_t channels, int64_t firstFrame = 0)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(frames * channels * 2));
    for (int64_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c)
        {
            const int16_t v = PatternValue(firstFrame + f, c);
            std::memcpy(&bytes[static_cast<size_t>((f * channels + c) * 2)], &v, 2);
        }
    return bytes;
}
inline bool WritePatternWav(const std::string& path, int64_t frames, int32_t channels, int32_t rate = 48000)
{
    halmora::audio::WavData wav{channels, rate, 16, PatternBytes(frames, channels)};
    return halmora::audio::WriteWavFile(path, wav);
}

// The record engine's part for one unit: record buffers and the MM_WIM_DATA they come back with.
class TestRecordEngine
{
public:
    TestRecordEngine(RecordUnit* unit, int32_t buffers, int32_t bufferBytes, int32_t channels, int32_t bytesPerSample,
                     HWND window)
        : unit_(unit)
    {
        data_.assign(static_cast<size_t>(buffers), std::vector<uint8_t>(static_cast<size_t>(bufferBytes)));
        headers_.assign(static_cast<size_t>(buffers), WAVEHDR{});
        infos_.assign(static_cast<size_t>(buffers), RecordBufferInfo{});
        unit->ru_BufCount = buffers;
        unit->ru_BufLen = bufferBytes;
        unit->ru_Channels = channels;
        unit->ru_BytesPerSample = bytesPerSample;
        unit->ru_Bits = bytesPerSample * 8;
        unit->ru_SampleRate = 48000;
        unit->ru_Notify = window;
        for (int32_t i = 0; i < buffers; ++i)
        {
            headers_[i].lpData = reinterpret_cast<LPSTR>(data_[i].data());
            headers_[i].dwBufferLength = static_cast<DWORD>(bufferBytes);
            infos_[i].rbi_Header = &headers_[i];
            infos_[i].rbi_Data = data_[i].data();
            infos_[i].rbi_Unit = unit;
            infos_[i].rbi_Index = static_cast<int16_t>(i);
            unit->ru_BufInfo[i] = &infos_[i];
            unit->ru_WaveHdr[i] = &headers_[i];
            unit->ru_BufData[i] = data_[i].data();
        }
    }
    // After the unit was opened (its levels are -1 then): every buffer given to it.
    void GiveAllBuffers()
    {
        for (int32_t i = 0; i < static_cast<int32_t>(data_.size()); ++i)
            halmora::IO_AddRecordBuffer(unit_, i);
    }
    // A posted buffer of this unit: its bytes kept by sequence; given back unless held.
    bool Take(const devicetest::Post& post)
    {
        auto* h = reinterpret_cast<WAVEHDR*>(post.lParam);
        for (size_t i = 0; i < headers_.size(); ++i)
            if (&headers_[i] == h)
            {
                const int32_t seq = infos_[i].rbi_Sequence;
                // An empty buffer of a flush carries nothing (and no turn of its own).
                if (h->dwBytesRecorded > 0)
                {
                    EXPECT_EQ(bySequence_.count(seq), 0u) << "sequence " << seq << " handed over twice";
                    bySequence_[seq].assign(data_[i].begin(), data_[i].begin() + h->dwBytesRecorded);
                }
                if (hold_)
                    held_.push_back(h);
                else
                    EXPECT_EQ(halmora::AddRecordBufferByHeader(unit_, h), 0);
                return true;
            }
        return false;
    }
    void Hold(bool hold) { hold_ = hold; }
    // Gives held buffers back, `count` of them (all with -1).
    void Release(int32_t count = -1)
    {
        while (!held_.empty() && count-- != 0)
        {
            EXPECT_EQ(halmora::AddRecordBufferByHeader(unit_, held_.front()), 0);
            held_.erase(held_.begin());
        }
    }
    // Everything handed over, in sequence order; the sequences run from 1 without a gap.
    std::vector<uint8_t> Recorded() const
    {
        std::vector<uint8_t> all;
        int32_t expected = 1;
        for (const auto& [seq, bytes] : bySequence_)
        {
            EXPECT_EQ(seq, expected++) << "a gap in the fill order";
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        return all;
    }
    size_t Handed() const { return bySequence_.size(); }
    RecordUnit* Unit() const { return unit_; }

private:
    RecordUnit* unit_;
    std::vector<std::vector<uint8_t>> data_;
    std::vector<WAVEHDR> headers_;
    std::vector<RecordBufferInfo> infos_;
    std::map<int32_t, std::vector<uint8_t>> bySequence_;
    std::vector<WAVEHDR*> held_;
    bool hold_ = false;
};

// Hands the MM_WIM_DATA posts taken from the fixture to the engines they belong to; returns how
// many there were.
inline int32_t DeliverPosts(std::vector<devicetest::Post> posts, const std::vector<TestRecordEngine*>& engines)
{
    int32_t n = 0;
    for (const devicetest::Post& p : posts)
        if (p.message == MM_WIM_DATA)
        {
            ++n;
            bool taken = false;
            for (TestRecordEngine* e : engines)
                taken = taken || e->Take(p);
            EXPECT_TRUE(taken) << "a buffer of no unit";
        }
    return n;
}

// Polls until a condition holds (seconds at most); false on time-out.
inline bool WaitFor(const std::function<bool()>& condition, int32_t seconds = 10)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A take: a sample record over a WAV file with an empty data chunk, opened read-write through
// the sample store's file layer, as the record engine makes them.
class TestTake
{
public:
    // bits 16 (two bytes a value) or 24 (packed: the queued values are floats). Without
    // makeFile the WAV file that is there is used.
    TestTake(const std::string& path, int32_t channels, int32_t bits, bool makeFile = true) : path_(path)
    {
        halmora::audio::WavData wav{channels, 48000, bits == 24 ? 17 : 16, {}};
        if (makeFile)
            EXPECT_TRUE(halmora::audio::WriteWavFile(path, wav));
        std::memset(static_cast<void*>(&ext_), 0, sizeof ext_);
        std::snprintf(ext_.ext_FileName, sizeof ext_.ext_FileName, "%s", path.c_str());
        ext_.ext_DataOffset = DataOffset(path);
        ext_.ext_Handle = MyOpen(path.c_str(), kMyOpenReadWrite, 0, 1);
        EXPECT_NE(ext_.ext_Handle, nullptr);
        std::memset(static_cast<void*>(&si_), 0, sizeof si_);
        si_.si_Channels = channels;
        si_.si_ValueSize = bits == 24 ? 4 : 2;
        si_.si_FileValueSize = bits == 24 ? 3 : 2;
        si_.si_Bits = bits;
        si_.si_Flags = SI_FILE | SI_WAVE_FILE | (channels == 2 ? SI_STEREO : 0) | (bits == 24 ? SI_PACKED_24 : 0);
        si_.si_Extension = &ext_;
        InitList(&si_.si_CacheSegs, &si_.si_CacheSegCount);
    }
    // The cache lets go of the take (its queued bytes written, its unbuffered handle closed).
    ~TestTake()
    {
        halmora::ReleaseSampleCache(&si_);
        Close();
    }
    void Close()
    {
        if (ext_.ext_Handle)
            MyClose(ext_.ext_Handle);
        ext_.ext_Handle = nullptr;
    }
    SampleInfo* Sample() { return &si_; }
    const std::string& Path() const { return path_; }
    static LONG DataOffset(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        uint8_t head[256] = {};
        const size_t n = f ? std::fread(head, 1, sizeof head, f) : 0;
        if (f)
            std::fclose(f);
        for (size_t at = 12; at + 8 <= n;)
        {
            const uint32_t size = head[at + 4] | (head[at + 5] << 8) | (head[at + 6] << 16) | (head[at + 7] << 24);
            if (std::memcmp(head + at, "data", 4) == 0)
                return static_cast<LONG>(at + 8);
            at += 8 + size + (size & 1);
        }
        return 0;
    }

private:
    std::string path_;
    SiExtension ext_;
    SampleInfo si_;
};
} // namespace recordtest
