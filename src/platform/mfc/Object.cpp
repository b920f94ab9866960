#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

const CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                             nullptr, nullptr, nullptr};

namespace halmora::mfc::detail
{
// The registered classes: a list through the records themselves, guarded because static
// initialisers of several libraries may add to it.
std::mutex& ClassListLock()
{
    static std::mutex lock;
    return lock;
}
const CRuntimeClass* g_firstClass = nullptr;
} // namespace halmora::mfc::detail

void AfxClassInit(const CRuntimeClass* pNewClass)
{
    using namespace halmora::mfc::detail;
    if (pNewClass == nullptr)
        return;
    std::lock_guard<std::mutex> hold(ClassListLock());
    for (const CRuntimeClass* c = g_firstClass; c != nullptr; c = c->m_pNextClass)
        if (c == pNewClass)
            return;
    pNewClass->m_pNextClass = g_firstClass;
    g_firstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const
{
    return m_pfnCreateObject != nullptr ? m_pfnCreateObject() : nullptr;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == pBaseClass)
            return TRUE;
    return FALSE;
}

const CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    using namespace halmora::mfc::detail;
    if (lpszClassName == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> hold(ClassListLock());
    for (const CRuntimeClass* c = g_firstClass; c != nullptr; c = c->m_pNextClass)
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0)
            return c;
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName)
{
    const CRuntimeClass* c = FromName(lpszClassName);
    return c != nullptr ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

BOOL CObject::IsSerializable() const
{
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

void CObject::Serialize(CArchive&) {}

void CObject::AssertValid() const {}

BOOL AfxIsValidAddress(const void* p, UINT_PTR nBytes, BOOL bReadWrite)
{
    (void)bReadWrite;
    return p != nullptr || nBytes == 0;
}

BOOL AfxIsValidString(LPCSTR psz, int nLength)
{
    (void)nLength;
    return psz != nullptr;
}

void AfxAssertFailedLine(LPCSTR file, int line)
{
    std::fprintf(stderr, "assertion failed: %s(%d)\n", file != nullptr ? file : "?", line);
}

UINT HashKey(LPCSTR key)
{
    // The original's multiplicative string hash (factor 33).
    UINT hash = 0;
    if (key != nullptr)
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p != 0; ++p)
            hash = (hash << 5) + hash + *p;
    return hash;
}

IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CByteArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapStringToString, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToOb, CObject)
