// A binary stream over a CFile in the class library's layout: numbers little-endian at their
// own size, strings with the original's length prefix (a byte; 0xFF and a WORD; 0xFF, 0xFFFF
// and a DWORD; text read with the 0xFFFE prefix is UTF-16 and is converted to UTF-8).
// Objects write themselves through Serialize. Short reads throw CArchiveException(endOfFile);
// writing a loading archive or reading a storing one throws readOnly / writeOnly.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/mfc/Exceptions.h"

class CFile;

class CArchive
{
public:
    enum Mode
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
    };
    CArchive(CFile* pFile, UINT nMode);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    CFile* GetFile() const { return m_pFile; }
    // Bytes read (fewer at the end of the file, without throwing).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);
    void WriteString(LPCSTR lpsz); // the bytes only, no prefix and no terminator
    void Flush();
    void Close();
    void Abort();

    CArchive& operator<<(BYTE by) { return Put(&by, sizeof by); }
    CArchive& operator<<(WORD w) { return Put(&w, sizeof w); }
    CArchive& operator<<(LONG l) { return Put(&l, sizeof l); }
    CArchive& operator<<(DWORD dw) { return Put(&dw, sizeof dw); }
    CArchive& operator<<(float f) { return Put(&f, sizeof f); }
    CArchive& operator<<(double d) { return Put(&d, sizeof d); }
    CArchive& operator<<(LONGLONG n) { return Put(&n, sizeof n); }
    CArchive& operator<<(ULONGLONG n) { return Put(&n, sizeof n); }
    CArchive& operator<<(short s) { return Put(&s, sizeof s); }
    CArchive& operator<<(char ch) { return Put(&ch, sizeof ch); }
    CArchive& operator<<(bool b) { BYTE by = b ? 1 : 0; return Put(&by, 1); }
    CArchive& operator<<(const CString& str);

    CArchive& operator>>(BYTE& by) { return Get(&by, sizeof by); }
    CArchive& operator>>(WORD& w) { return Get(&w, sizeof w); }
    CArchive& operator>>(LONG& l) { return Get(&l, sizeof l); }
    CArchive& operator>>(DWORD& dw) { return Get(&dw, sizeof dw); }
    CArchive& operator>>(float& f) { return Get(&f, sizeof f); }
    CArchive& operator>>(double& d) { return Get(&d, sizeof d); }
    CArchive& operator>>(LONGLONG& n) { return Get(&n, sizeof n); }
    CArchive& operator>>(ULONGLONG& n) { return Get(&n, sizeof n); }
    CArchive& operator>>(short& s) { return Get(&s, sizeof s); }
    CArchive& operator>>(char& ch) { return Get(&ch, sizeof ch); }
    CArchive& operator>>(bool& b);
    CArchive& operator>>(CString& str);

private:
    CArchive& Put(const void* p, UINT n);
    CArchive& Get(void* p, UINT n);
    CFile* m_pFile;
    UINT m_nMode;
};
