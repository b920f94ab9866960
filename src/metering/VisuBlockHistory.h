// The recent spectra of the spectrum analyser: a ring of equally long float blocks with one write
// index, and a work buffer of the same length. Main thread (its analyser's).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace halmora
{
class VisuBlockHistory
{
public:
    VisuBlockHistory() = default;
    VisuBlockHistory(const VisuBlockHistory&) = delete;
    VisuBlockHistory& operator=(const VisuBlockHistory&) = delete;

    // Blocks of bins + 2 floats; count ≤ 0 keeps the block count (5 at first). Discards the history.
    bool SetFormat(int32_t bins, int32_t count);
    // The block to fill next (zeroed with `clear`); the write index moves on. Null unformatted.
    float* NextBlock(bool clear);
    // The block written age + 1 calls of NextBlock ago (0: the newest); null out of range.
    float* GetPastBlock(int32_t age);
    float* GetWorkBuffer(int32_t* floatsOut);
    bool Clear();
    bool Free();

    int32_t BlockFloats() const { return m_nBlockFloats; }
    int32_t BlockCount() const { return m_nBlockCount; }
    // Blocks filled since the analyser last reset the count.
    int32_t m_nFilled = 0;

private:
    int32_t m_nBlockFloats = 0;
    std::vector<std::unique_ptr<float[]>> m_blocks;
    int32_t m_nBlockCount = 5;
    std::unique_ptr<float[]> m_pWork;
    int32_t m_nNext = -1;
};
} // namespace halmora
