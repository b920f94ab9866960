#include "metering/VisuBlockHistory.h"

#include <algorithm>

namespace halmora
{
bool VisuBlockHistory::SetFormat(int32_t bins, int32_t count)
{
    const int32_t length = bins + 2;
    if (length > 0 && length != m_nBlockFloats)
    {
        Free();
        if (count > 0)
            m_nBlockCount = count;
        m_nBlockFloats = length;
        for (int32_t i = 0; i < m_nBlockCount; ++i)
            m_blocks.push_back(std::make_unique<float[]>(static_cast<size_t>(length)));
    }
    else if (count > 0 && count != m_nBlockCount)
    {
        if (m_nBlockFloats > 0)
        {
            while (static_cast<int32_t>(m_blocks.size()) < count)
                m_blocks.push_back(std::make_unique<float[]>(static_cast<size_t>(m_nBlockFloats)));
            // A shorter ring gives up its oldest-allocated blocks.
            if (static_cast<int32_t>(m_blocks.size()) > count)
                m_blocks.erase(m_blocks.begin(), m_blocks.begin() + (static_cast<int32_t>(m_blocks.size()) - count));
        }
        m_nBlockCount = count;
    }
    m_pWork = m_nBlockFloats > 0 ? std::make_unique<float[]>(static_cast<size_t>(m_nBlockFloats)) : nullptr;
    Clear();
    return true;
}

float* VisuBlockHistory::NextBlock(bool clear)
{
    if (m_nNext < 0 || m_nNext >= m_nBlockCount || m_nNext >= static_cast<int32_t>(m_blocks.size()))
        return nullptr;
    float* block = m_blocks[static_cast<size_t>(m_nNext)].get();
    m_nNext = m_nNext + 1 >= m_nBlockCount ? 0 : m_nNext + 1;
    if (clear)
        std::fill(block, block + m_nBlockFloats, 0.0f);
    return block;
}

float* VisuBlockHistory::GetPastBlock(int32_t age)
{
    if (age < 0 || age > m_nBlockCount - 1 || m_nNext < 0 || m_nNext >= m_nBlockCount ||
        m_nBlockCount > static_cast<int32_t>(m_blocks.size()))
        return nullptr;
    int32_t index = m_nNext - age - 1;
    if (index < 0)
        index += m_nBlockCount;
    return m_blocks[static_cast<size_t>(index)].get();
}

float* VisuBlockHistory::GetWorkBuffer(int32_t* floatsOut)
{
    if (floatsOut)
        *floatsOut = m_pWork ? m_nBlockFloats : 0;
    return m_pWork.get();
}

bool VisuBlockHistory::Clear()
{
    for (auto& b : m_blocks)
        std::fill(b.get(), b.get() + m_nBlockFloats, 0.0f);
    m_nFilled = 0;
    m_nNext = m_blocks.empty() ? -1 : 0;
    return true;
}

bool VisuBlockHistory::Free()
{
    m_blocks.clear();
    m_pWork.reset();
    m_nNext = -1;
    return true;
}
} // namespace halmora
