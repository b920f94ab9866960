// The multimedia file functions: buffered file I/O and RIFF chunks.
//
// Files open through CreateFileA (platform/files/FileApi.h), so paths, case-insensitive
// lookup and share modes behave as for other files. Positions are 64-bit inside; where a
// function returns a LONG position, a position that does not fit is a failure (-1).
// A chunk's data offset is a DWORD, as in MMCKINFO. Not for real-time threads.
//
// An HMMIO is a kernel handle: a closed one stays invalid (MMSYSERR_INVALHANDLE, -1 from the
// functions that return a count or position) even after new ones are opened. CloseHandle on
// an HMMIO closes it as mmioClose does, only without a way to report a failed write. Any
// thread may use any HMMIO; calls on one handle run one at a time, so threads sharing one
// keep its buffer intact, but the order of their reads and writes is theirs to arrange.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/MmSystemErrors.h"

#include <cstdio> // SEEK_SET, SEEK_CUR, SEEK_END

using HPSTR = char*;
using LPMMIOPROC = LRESULT (*)(LPSTR lpmmioinfo, UINT uMsg, LPARAM lParam1, LPARAM lParam2);

// The open description. Only dwFlags (MMIO_ALLOCBUF), cchBuffer, pchBuffer (a caller's own
// buffer of cchBuffer bytes) and wErrorRet (the MMIOERR_ code of a failed open) are used
// here; the other fields exist so that callers can fill the record as they always did.
struct MMIOINFO
{
    DWORD dwFlags;
    FOURCC fccIOProc;
    LPMMIOPROC pIOProc;
    UINT wErrorRet;
    HANDLE htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext;
    HPSTR pchEndRead;
    HPSTR pchEndWrite;
    LONG lBufOffset;
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
using LPMMIOINFO = MMIOINFO*;

// A chunk: its id, data size, form type (RIFF and LIST), offset of its data in the file
// (the form type included) and flags.
struct MMCKINFO
{
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType;
    DWORD dwDataOffset;
    DWORD dwFlags;
};
using LPMMCKINFO = MMCKINFO*;
using LPCMMCKINFO = const MMCKINFO*;
static_assert(sizeof(MMCKINFO) == 20);

constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');
constexpr FOURCC FOURCC_DOS = mmioFOURCC('D', 'O', 'S', ' ');
constexpr FOURCC FOURCC_MEM = mmioFOURCC('M', 'E', 'M', ' ');

// mmioOpen flags
constexpr DWORD MMIO_READ = 0x00000000;
constexpr DWORD MMIO_WRITE = 0x00000001;
constexpr DWORD MMIO_READWRITE = 0x00000002;
constexpr DWORD MMIO_COMPAT = 0x00000000;
constexpr DWORD MMIO_EXCLUSIVE = 0x00000010;
constexpr DWORD MMIO_DENYWRITE = 0x00000020;
constexpr DWORD MMIO_DENYREAD = 0x00000030;
constexpr DWORD MMIO_DENYNONE = 0x00000040;
constexpr DWORD MMIO_PARSE = 0x00000100;
constexpr DWORD MMIO_DELETE = 0x00000200;
constexpr DWORD MMIO_CREATE = 0x00001000;
constexpr DWORD MMIO_EXIST = 0x00004000;
constexpr DWORD MMIO_ALLOCBUF = 0x00010000;
constexpr DWORD MMIO_GETTEMP = 0x00020000;
constexpr LONG MMIO_DEFAULTBUFFER = 8192;
// other flags
constexpr UINT MMIO_FHOPEN = 0x0010;      // mmioClose
constexpr UINT MMIO_EMPTYBUF = 0x0010;    // mmioFlush
constexpr UINT MMIO_FINDCHUNK = 0x0010;   // mmioDescend
constexpr UINT MMIO_FINDRIFF = 0x0020;
constexpr UINT MMIO_FINDLIST = 0x0040;
constexpr UINT MMIO_CREATERIFF = 0x0020;  // mmioCreateChunk
constexpr UINT MMIO_CREATELIST = 0x0040;
constexpr DWORD MMIO_DIRTY = 0x10000000;  // MMCKINFO.dwFlags: ascending rewrites the size

constexpr MMRESULT MMIOERR_BASE = 256;
constexpr MMRESULT MMIOERR_FILENOTFOUND = MMIOERR_BASE + 1;
constexpr MMRESULT MMIOERR_OUTOFMEMORY = MMIOERR_BASE + 2;
constexpr MMRESULT MMIOERR_CANNOTOPEN = MMIOERR_BASE + 3;
constexpr MMRESULT MMIOERR_CANNOTCLOSE = MMIOERR_BASE + 4;
constexpr MMRESULT MMIOERR_CANNOTREAD = MMIOERR_BASE + 5;
constexpr MMRESULT MMIOERR_CANNOTWRITE = MMIOERR_BASE + 6;
constexpr MMRESULT MMIOERR_CANNOTSEEK = MMIOERR_BASE + 7;
constexpr MMRESULT MMIOERR_CANNOTEXPAND = MMIOERR_BASE + 8;
constexpr MMRESULT MMIOERR_CHUNKNOTFOUND = MMIOERR_BASE + 9;
constexpr MMRESULT MMIOERR_UNBUFFERED = MMIOERR_BASE + 10;
constexpr MMRESULT MMIOERR_PATHNOTFOUND = MMIOERR_BASE + 11;
constexpr MMRESULT MMIOERR_ACCESSDENIED = MMIOERR_BASE + 12;
constexpr MMRESULT MMIOERR_SHARINGVIOLATION = MMIOERR_BASE + 13;
constexpr MMRESULT MMIOERR_NETWORKERROR = MMIOERR_BASE + 14;
constexpr MMRESULT MMIOERR_TOOMANYOPENFILES = MMIOERR_BASE + 15;
constexpr MMRESULT MMIOERR_INVALIDFILE = MMIOERR_BASE + 16;

// Opens a file. MMIO_READ, MMIO_WRITE or MMIO_READWRITE, with MMIO_CREATE (create or
// truncate), a share mode (MMIO_EXCLUSIVE, MMIO_DENYWRITE, MMIO_DENYREAD, MMIO_DENYNONE) and
// MMIO_ALLOCBUF (a buffer of lpmmioinfo->cchBuffer bytes, MMIO_DEFAULTBUFFER when 0).
// MMIO_EXIST answers a non-null value when the file exists and opens nothing; MMIO_DELETE
// deletes the file; MMIO_PARSE writes the full path into szFilename (MAX_PATH). A failure
// returns null and puts the MMIOERR_ code into lpmmioinfo->wErrorRet.
HMMIO mmioOpenA(LPSTR szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags);
inline HMMIO mmioOpen(LPSTR szFilename, LPMMIOINFO lpmmioinfo, DWORD dwOpenFlags)
{
    return mmioOpenA(szFilename, lpmmioinfo, dwOpenFlags);
}
// Writes what is buffered and closes. MMIOERR_CANNOTWRITE when the buffer could not be
// written (the handle is closed all the same).
MMRESULT mmioClose(HMMIO hmmio, UINT wFlags);
// Bytes read (0 at the end of the file) or -1.
LONG mmioRead(HMMIO hmmio, HPSTR pch, LONG cch);
// Bytes written or -1.
LONG mmioWrite(HMMIO hmmio, const char* pch, LONG cch);
// The new position from SEEK_SET, SEEK_CUR or SEEK_END, or -1.
LONG mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin);
// Writes the buffer; MMIO_EMPTYBUF also empties it, so that the next read comes from the disk.
MMRESULT mmioFlush(HMMIO hmmio, UINT fuFlush);

// Finds a chunk from the current position: the next chunk (no flags), a chunk by ckid
// (MMIO_FINDCHUNK), a RIFF or LIST chunk by fccType (MMIO_FINDRIFF, MMIO_FINDLIST), within
// lpckParent's data when given. On success the position is the chunk's data (behind the
// form type of RIFF and LIST). MMIOERR_CHUNKNOTFOUND when the search reaches the parent's
// end or the end of the file, also when a chunk's size points past them.
MMRESULT mmioDescend(HMMIO hmmio, LPMMCKINFO lpck, LPCMMCKINFO lpckParent, UINT wFlags);
// Moves behind the chunk and its pad byte. With MMIO_DIRTY in lpck->dwFlags the current
// position ends the chunk: its size is written when it changed, a pad byte when it is odd.
// On a file that cannot be written, a chunk whose data passes the end of the file gives
// MMIOERR_CANNOTSEEK.
MMRESULT mmioAscend(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags);
// Writes a chunk header at the current position (MMIO_CREATERIFF, MMIO_CREATELIST for those
// chunk kinds, with lpck->fccType) and marks lpck MMIO_DIRTY.
MMRESULT mmioCreateChunk(HMMIO hmmio, LPMMCKINFO lpck, UINT wFlags);
