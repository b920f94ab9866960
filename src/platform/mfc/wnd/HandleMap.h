// The map from handles to the C++ objects bound to them, one per kind of object. Permanent
// entries are the objects the program made and attached; temporary ones are made by
// FromHandle for handles nobody attached and are deleted at idle (DeleteTemp), so a
// FromHandle result must not be kept past the message that got it. Internal to the library.
// Thread: the user-interface thread (the original keeps one map per thread).
#pragma once

#include <memory>
#include <unordered_map>

namespace halmora::mfc
{
template <class Object, class Handle>
class HandleMap
{
public:
    Object* FindPermanent(Handle h) const
    {
        auto it = permanent_.find(h);
        return it == permanent_.end() ? nullptr : it->second;
    }
    // The bound object, or a temporary one made by `make` and given the handle by `bind`.
    template <class Make, class Bind>
    Object* FromHandle(Handle h, Make make, Bind bind)
    {
        if (h == nullptr)
            return nullptr;
        if (Object* o = FindPermanent(h))
            return o;
        auto it = temporary_.find(h);
        if (it != temporary_.end())
            return it->second.get();
        std::unique_ptr<Object> o(make());
        bind(*o, h);
        return (temporary_[h] = std::move(o)).get();
    }
    void SetPermanent(Handle h, Object* o) { permanent_[h] = o; }
    void RemovePermanent(Handle h, const Object* o)
    {
        auto it = permanent_.find(h);
        if (it != permanent_.end() && it->second == o)
            permanent_.erase(it);
    }
    // Drops the temporaries; `unbind` clears their handle first so they do not destroy it.
    template <class Unbind>
    void DeleteTemp(Unbind unbind)
    {
        auto temporary = std::move(temporary_);
        temporary_.clear();
        for (auto& [h, o] : temporary)
            unbind(*o);
    }

private:
    std::unordered_map<Handle, Object*> permanent_;
    std::unordered_map<Handle, std::unique_ptr<Object>> temporary_;
};
} // namespace halmora::mfc
