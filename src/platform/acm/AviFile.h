// The audio side of the AVIFile functions: the first audio stream of an AVI file, its wave
// format, length and samples, read through libavformat. A "sample" of an audio stream is one
// block of the stream's block align, as in AVI files. Not for real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct PAVIFILE__;
using PAVIFILE = PAVIFILE__*;
struct PAVISTREAM__;
using PAVISTREAM = PAVISTREAM__*;

constexpr DWORD streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');
constexpr LONG AVIERR_OK = 0;
constexpr LONG AVIERR_BADFORMAT = static_cast<LONG>(0x80044066);
constexpr LONG AVIERR_NODATA = static_cast<LONG>(0x80044071);
constexpr LONG AVIERR_FILEOPEN = static_cast<LONG>(0x80044074);
constexpr LONG AVIERR_BUFFERTOOSMALL = static_cast<LONG>(0x80044068);
constexpr LONG AVIERR_BADPARAM = static_cast<LONG>(0x8004406A);
constexpr UINT OF_READ = 0;
constexpr UINT OF_SHARE_DENY_WRITE = 0x20;

struct AVISTREAMINFOA
{
    DWORD fccType;
    DWORD fccHandler;
    DWORD dwFlags;
    DWORD dwCaps;
    WORD wPriority;
    WORD wLanguage;
    DWORD dwScale;
    DWORD dwRate;    // dwRate / dwScale = samples (blocks) per second
    DWORD dwStart;
    DWORD dwLength;  // in samples
    DWORD dwInitialFrames;
    DWORD dwSuggestedBufferSize;
    DWORD dwQuality;
    DWORD dwSampleSize;
    RECT rcFrame;
    DWORD dwEditCount;
    DWORD dwFormatChangeCount;
    char szName[64];
};

void AVIFileInit();
void AVIFileExit();
// Only AVI files open (other containers give AVIERR_BADFORMAT).
LONG AVIFileOpenA(PAVIFILE* ppfile, const char* szFile, UINT uMode, void* lpHandler);
ULONG AVIFileRelease(PAVIFILE pfile);
// lParam selects the n-th stream of the type.
LONG AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam);
ULONG AVIStreamRelease(PAVISTREAM pavi);
LONG AVIStreamInfoA(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize);
// With lpFormat null, *lpcbFormat receives the size.
LONG AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, void* lpFormat, LONG* lpcbFormat);
LONG AVIStreamLength(PAVISTREAM pavi);
// Reads lSamples samples from lStart into lpBuffer (at most cbBuffer bytes).
LONG AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, void* lpBuffer, LONG cbBuffer, LONG* plBytes,
                   LONG* plSamples);
