// The counted shared pointer of the graphics classes: the object and a separately allocated use
// count. Copies raise the count, the release that brings it to 0 deletes the object. The count
// is a plain integer: a pointer and its copies belong to one thread.
#pragma once

#include <cstdint>
#include <utility>

template <typename T>
class SmartPointer
{
public:
    SmartPointer() = default;
    explicit SmartPointer(T* object) : m_object(object), m_count(object ? new int32_t(1) : nullptr) {}
    SmartPointer(const SmartPointer& other) : m_object(other.m_object), m_count(other.m_count) { Share(); }
    // A share of a derived object under its base type; both count on one use count.
    template <typename U>
    SmartPointer(const SmartPointer<U>& other) : m_object(other.m_object), m_count(other.m_count)
    {
        Share();
    }
    SmartPointer(SmartPointer&& other) noexcept
        : m_object(std::exchange(other.m_object, nullptr)), m_count(std::exchange(other.m_count, nullptr))
    {
    }
    SmartPointer& operator=(SmartPointer other) noexcept
    {
        std::swap(m_object, other.m_object);
        std::swap(m_count, other.m_count);
        return *this;
    }
    ~SmartPointer() { Release(); }

    void Release()
    {
        if (m_count && --*m_count == 0)
        {
            delete m_object;
            delete m_count;
        }
        m_object = nullptr;
        m_count = nullptr;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    int32_t UseCount() const { return m_count ? *m_count : 0; }
    bool operator==(const SmartPointer& other) const { return m_object == other.m_object; }

private:
    template <typename U>
    friend class SmartPointer;

    void Share()
    {
        if (m_count)
            ++*m_count;
    }

    T* m_object = nullptr;
    int32_t* m_count = nullptr;
};
