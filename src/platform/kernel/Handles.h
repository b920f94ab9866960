// Kernel handles: one table for every kind of kernel object, so that one CloseHandle closes
// events, threads, file mappings, processes and the files of the `files` stand-in alike.
//
// How another stand-in plugs in (the `files` stand-in does so for file handles):
//
//     class FileObject final : public halmora::kernel::KernelObject
//     {
//     public:
//         halmora::kernel::ObjectKind Kind() const override { return ObjectKind::File; }
//         int Descriptor() const override { return fd_; }  // lets CreateFileMapping map it
//         ~FileObject() override { close(fd_); }   // runs when the last handle is closed
//         int fd_ = -1;
//     };
//     HANDLE h = halmora::kernel::RegisterObject(std::make_shared<FileObject>(...));
//     auto file = halmora::kernel::LookupObjectAs<FileObject>(h, ObjectKind::File);
//
// A handle value names a table slot and the slot's generation, so a closed handle stays
// invalid (ERROR_INVALID_HANDLE) even after its slot is reused. Handles are never NULL and
// never INVALID_HANDLE_VALUE. The object lives until its handle is closed and no call that
// looked it up still holds it (a wait in progress keeps its objects alive).
//
// Threads: every function here may be called from any thread. Lookup takes a short internal
// lock and does not allocate; RegisterObject may allocate.
#pragma once

#include "platform/base/WinTypes.h"

#include <memory>

struct SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// Pseudo-handles: they name the caller and are never in the table; closing one does nothing.
inline HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }
inline HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)); }

// Closes a handle of any kind. FALSE with ERROR_INVALID_HANDLE for a handle that is not open.
BOOL CloseHandle(HANDLE hObject);

namespace halmora::kernel
{
enum class ObjectKind
{
    Event,
    Mutex,
    Semaphore,
    Thread,
    Process,
    FileMapping,
    File,
    FindFile,
    Mmio, // an HMMIO of the files stand-in
    Other,
};

class KernelObject
{
public:
    KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;
    // Runs when the last handle is closed and no call holds the object any more; this is
    // where a kind releases what it owns (a descriptor, a mapping).
    virtual ~KernelObject() = default;
    virtual ObjectKind Kind() const = 0;
    // Runs once, when CloseHandle takes the handle away, on the closing thread and outside
    // the table lock; a call on another thread may still hold the object. For what must end
    // with the handle rather than with the last reference (a file's share-mode claim).
    virtual void OnHandleClosed() {}
    // A kind backed by an open descriptor (a file) returns it, so that CreateFileMapping can
    // map it; the descriptor stays the object's own. -1 for every other kind.
    virtual int Descriptor() const { return -1; }
};

// Puts an object into the table and returns its new handle; NULL when `object` is empty
// (ERROR_INVALID_PARAMETER) or memory runs out (ERROR_NOT_ENOUGH_MEMORY).
HANDLE RegisterObject(std::shared_ptr<KernelObject> object);

// The object of an open handle; empty for NULL, a pseudo-handle or a closed handle. Does not
// touch the last error, so callers set the one their function documents.
std::shared_ptr<KernelObject> LookupObject(HANDLE handle);

// The object of an open handle of the given kind; empty otherwise.
template <class T>
std::shared_ptr<T> LookupObjectAs(HANDLE handle, ObjectKind kind)
{
    std::shared_ptr<KernelObject> object = LookupObject(handle);
    if (!object || object->Kind() != kind)
        return nullptr;
    return std::static_pointer_cast<T>(std::move(object));
}

// Number of open handles; for tests that check that nothing leaks.
size_t OpenHandleCount();
} // namespace halmora::kernel
