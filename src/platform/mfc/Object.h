// The class library's root: run-time class records, dynamic creation and kind tests,
// CObject, and the debug helpers. A class names its record with the DECLARE_/IMPLEMENT_
// macro pairs; RUNTIME_CLASS(C) gives it. Records are constant data, so they can be used
// from any thread and during static initialisation.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class CObject;
class CArchive;

struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                   // 0xFFFF for classes that cannot be serialised
    CObject* (*m_pfnCreateObject)();  // null unless the class is DYNCREATE
    const CRuntimeClass* m_pBaseClass; // null for CObject
    mutable const CRuntimeClass* m_pNextClass; // the list FromName searches (AfxClassInit)

    // A new object of the class, or null when the class cannot be created dynamically.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    // A registered class by name (exact, as the original compares); null when unknown.
    static const CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

// Adds a class to the list FromName searches. IMPLEMENT_DYNCREATE and IMPLEMENT_SERIAL do it at
// start-up; calling it twice for one class changes nothing.
void AfxClassInit(const CRuntimeClass* pNewClass);

struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(const CRuntimeClass* pNewClass) { AfxClassInit(pNewClass); }
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))

#define DECLARE_DYNAMIC(class_name)                                                            \
public:                                                                                        \
    static const CRuntimeClass class##class_name;                                              \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name)                                                          \
    DECLARE_DYNAMIC(class_name)                                                                \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) DECLARE_DYNCREATE(class_name)

#define HALMORA_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, wSchema, pfnNew)          \
    const CRuntimeClass class_name::class##class_name = {                                      \
        #class_name, static_cast<int>(sizeof(class_name)), wSchema, pfnNew,                    \
        &base_class_name::class##base_class_name, nullptr};                                     \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                         \
    HALMORA_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                       \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    HALMORA_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, 0xFFFF,                       \
                                    &class_name::CreateObject)                                 \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                 \
    CObject* class_name::CreateObject() { return new class_name; }                             \
    HALMORA_IMPLEMENT_RUNTIMECLASS_(class_name, base_class_name, wSchema,                      \
                                    &class_name::CreateObject)                                 \
    static const AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

class CObject
{
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;
    // Writes or reads the object's state; CObject has none.
    virtual void Serialize(CArchive& ar);
    // Debug check of the object's invariants; CObject has none to check.
    virtual void AssertValid() const;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The kind test as a cast: null when the object is not of the class.
template <class T>
T* DYNAMIC_DOWNCAST_impl(const CRuntimeClass* cls, CObject* object)
{
    return object != nullptr && object->IsKindOf(cls) ? static_cast<T*>(object) : nullptr;
}
#define DYNAMIC_DOWNCAST(class_name, object)                                                   \
    DYNAMIC_DOWNCAST_impl<class_name>(RUNTIME_CLASS(class_name), (object))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// ---- debug helpers ------------------------------------------------------------------------
// A pointer that is not null and, for writes, not into the program's constant data cannot be
// checked further here; the original's test of the page protection has no portable form.
BOOL AfxIsValidAddress(const void* p, UINT_PTR nBytes, BOOL bReadWrite = TRUE);
BOOL AfxIsValidString(LPCSTR psz, int nLength = -1);
// A failed check (debug builds): logs the file and line on stderr and goes on.
void AfxAssertFailedLine(LPCSTR file, int line);

#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#define ASSERT_VALID(p) ((void)0)
#else
#define ASSERT(f) ((f) ? (void)0 : AfxAssertFailedLine(__FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(p) ((p) != nullptr ? (p)->AssertValid() : AfxAssertFailedLine(__FILE__, __LINE__))
#endif
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
