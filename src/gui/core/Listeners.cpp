#include "gui/core/Listeners.h"

int32_t CYQ_ListenerAccu::AddListenerWithMode(CYQ_Listener* listener, uint32_t mode)
{
    if (!listener)
        return 0;
    SetListenerMode(listener, mode);
    return AddListener(listener);
}

void CYQ_ListenerAccu::SetListenerMode(CYQ_Listener* listener, uint32_t mode)
{
    if (!listener)
        return;
    std::lock_guard lock(m_modeLock);
    for (auto& [l, m] : m_modes)
        if (l == listener)
        {
            m = mode;
            return;
        }
    if (mode != 0)
        m_modes.emplace_back(listener, mode);
}

uint32_t CYQ_ListenerAccu::GetListenerMode(const CYQ_Listener* listener) const
{
    if (!listener)
        return 0;
    std::lock_guard lock(m_modeLock);
    for (const auto& [l, m] : m_modes)
        if (l == listener)
            return m;
    return 0;
}

void CYQ_ListenerAccu::RemoveListener(CYQ_Listener* listener)
{
    CListenerAccu<CYQ_Listener>::RemoveListener(listener);
    std::lock_guard lock(m_modeLock);
    std::erase_if(m_modes, [&](const auto& pair) { return pair.first == listener; });
}

void CYQ_ListenerAccu::RemoveAllListeners()
{
    CListenerAccu<CYQ_Listener>::RemoveAllListeners();
    std::lock_guard lock(m_modeLock);
    m_modes.clear();
}

void CYQPropertyChangedListenerAccu::NotifyPropertyChanged(const CYQ_Sender* sender, int32_t propertyCode)
{
    Deliver<CYQPropertyChangedListener>(kPropertyChangedBit, [&](CYQPropertyChangedListener* listener) {
        listener->OnPropertyChanged(sender, propertyCode);
    });
}
