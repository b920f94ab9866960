// The Audio Compression Manager stand-in: a fixed set of drivers, each with its format tags
// and standard formats, and conversion streams between wave formats, backed by libavcodec and
// libswresample. The drivers: "MS-PCM" (integer PCM of 8, 16, 24 and 32 bits and IEEE float, any
// rate and channel count), Microsoft ADPCM, IMA ADPCM, CCITT A-law and u-law, GSM 6.10, MPEG
// (layers 1 and 2) and MPEG Layer-3 (encoding through LAME). Compressed formats convert to and
// from 16-bit PCM; the PCM converter converts between PCM formats.
//
// Streams: a conversion takes whole source blocks (with ACM_STREAMCONVERTF_BLOCKALIGN) and
// delivers what fits into the destination; decoded or encoded data that does not fit is kept and
// delivered first by the next conversion. ACM_STREAMCONVERTF_END flushes the encoder.
// acmStreamSize gives sizes large enough for one conversion.
//
// Threads: any thread may use its own streams; one stream is used by one thread at a time.
// Driver queries allocate and are not for real-time threads; acmStreamConvert does not allocate
// once its first conversion of the stream's largest block has run.
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/MmSystemErrors.h"

#include <cstdint>

struct HACMDRIVERID__;
using HACMDRIVERID = HACMDRIVERID__*;
struct HACMDRIVER__;
using HACMDRIVER = HACMDRIVER__*;
struct HACMSTREAM__;
using HACMSTREAM = HACMSTREAM__*;
struct HACMOBJ__;
using HACMOBJ = HACMOBJ__*;

// ---- result codes -----------------------------------------------------------------------------
constexpr MMRESULT ACMERR_NOTPOSSIBLE = 512;
constexpr MMRESULT ACMERR_BUSY = 513;
constexpr MMRESULT ACMERR_UNPREPARED = 514;
constexpr MMRESULT ACMERR_CANCELED = 515;

// ---- format tags the drivers know -------------------------------------------------------------
constexpr WORD WAVE_FORMAT_IMA_ADPCM = 0x0011;
constexpr WORD WAVE_FORMAT_GSM610 = 0x0031;

// ---- drivers ----------------------------------------------------------------------------------
constexpr DWORD ACM_DRIVERENUMF_NOLOCAL = 0x40000000;
constexpr DWORD ACM_DRIVERENUMF_DISABLED = 0x80000000;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CODEC = 0x00000001;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_CONVERTER = 0x00000002;
constexpr DWORD ACMDRIVERDETAILS_SUPPORTF_DISABLED = 0x80000000;

constexpr int ACMDRIVERDETAILS_SHORTNAME_CHARS = 32;
constexpr int ACMDRIVERDETAILS_LONGNAME_CHARS = 128;
constexpr int ACMDRIVERDETAILS_COPYRIGHT_CHARS = 80;
constexpr int ACMDRIVERDETAILS_LICENSING_CHARS = 128;
constexpr int ACMDRIVERDETAILS_FEATURES_CHARS = 512;

struct ACMDRIVERDETAILSA
{
    DWORD cbStruct;
    FOURCC fccType;
    FOURCC fccComp;
    WORD wMid;
    WORD wPid;
    DWORD vdwACM;
    DWORD vdwDriver; // version: major in the top byte, minor in the next, build in the low word
    DWORD fdwSupport;
    DWORD cFormatTags;
    DWORD cFilterTags;
    HICON hicon;
    char szShortName[ACMDRIVERDETAILS_SHORTNAME_CHARS];
    char szLongName[ACMDRIVERDETAILS_LONGNAME_CHARS];
    char szCopyright[ACMDRIVERDETAILS_COPYRIGHT_CHARS];
    char szLicensing[ACMDRIVERDETAILS_LICENSING_CHARS];
    char szFeatures[ACMDRIVERDETAILS_FEATURES_CHARS];
};

// Returns TRUE to go on. Every driver is listed (none is disabled here).
using ACMDRIVERENUMCB = BOOL (*)(HACMDRIVERID hadid, DWORD_PTR dwInstance, DWORD fdwSupport);
MMRESULT acmDriverEnum(ACMDRIVERENUMCB fnCallback, DWORD_PTR dwInstance, DWORD fdwEnum);
MMRESULT acmDriverDetailsA(HACMDRIVERID hadid, ACMDRIVERDETAILSA* padd, DWORD fdwDetails);
MMRESULT acmDriverOpen(HACMDRIVER* phad, HACMDRIVERID hadid, DWORD fdwOpen);
MMRESULT acmDriverClose(HACMDRIVER had, DWORD fdwClose);
// The id of an open driver (or of a stream's driver).
MMRESULT acmDriverID(HACMOBJ hao, HACMDRIVERID* phadid, DWORD fdwDriverID);

// ---- format tags and formats ------------------------------------------------------------------
constexpr DWORD ACM_FORMATTAGDETAILSF_INDEX = 0x0;
constexpr DWORD ACM_FORMATTAGDETAILSF_FORMATTAG = 0x1;
constexpr DWORD ACM_FORMATTAGDETAILSF_LARGESTSIZE = 0x2;
constexpr int ACMFORMATTAGDETAILS_FORMATTAG_CHARS = 48;

struct ACMFORMATTAGDETAILSA
{
    DWORD cbStruct;
    DWORD dwFormatTagIndex;
    DWORD dwFormatTag;
    DWORD cbFormatSize;
    DWORD fdwSupport;
    DWORD cStandardFormats;
    char szFormatTag[ACMFORMATTAGDETAILS_FORMATTAG_CHARS];
};

constexpr DWORD ACM_FORMATDETAILSF_INDEX = 0x0;
constexpr DWORD ACM_FORMATDETAILSF_FORMAT = 0x1;
constexpr int ACMFORMATDETAILS_FORMAT_CHARS = 128;

struct ACMFORMATDETAILSA
{
    DWORD cbStruct;
    DWORD dwFormatIndex;
    DWORD dwFormatTag;
    DWORD fdwSupport;
    WAVEFORMATEX* pwfx;
    DWORD cbwfx;
    char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
};

constexpr DWORD ACM_FORMATENUMF_WFORMATTAG = 0x00010000;
constexpr DWORD ACM_FORMATENUMF_NCHANNELS = 0x00020000;
constexpr DWORD ACM_FORMATENUMF_NSAMPLESPERSEC = 0x00040000;
constexpr DWORD ACM_FORMATENUMF_WBITSPERSAMPLE = 0x00080000;
constexpr DWORD ACM_FORMATENUMF_CONVERT = 0x00100000;
constexpr DWORD ACM_FORMATENUMF_SUGGEST = 0x00200000;

using ACMFORMATTAGENUMCBA = BOOL (*)(HACMDRIVERID hadid, ACMFORMATTAGDETAILSA* paftd, DWORD_PTR dwInstance,
                                     DWORD fdwSupport);
using ACMFORMATENUMCBA = BOOL (*)(HACMDRIVERID hadid, ACMFORMATDETAILSA* pafd, DWORD_PTR dwInstance,
                                  DWORD fdwSupport);

MMRESULT acmFormatTagDetailsA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd, DWORD fdwDetails);
MMRESULT acmFormatTagEnumA(HACMDRIVER had, ACMFORMATTAGDETAILSA* paftd, ACMFORMATTAGENUMCBA fnCallback,
                           DWORD_PTR dwInstance, DWORD fdwEnum);
// Lists the standard formats of pafd->dwFormatTag (with ACM_FORMATENUMF_WFORMATTAG), or of
// every tag, into pafd->pwfx (pafd->cbwfx bytes). With ACM_FORMATENUMF_CONVERT only formats
// that pwfx's incoming format converts to, keeping its rate and channels.
MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback, DWORD_PTR dwInstance,
                        DWORD fdwEnum);
// ACM_FORMATDETAILSF_FORMAT: the name of the format in pafd->pwfx.
MMRESULT acmFormatDetailsA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, DWORD fdwDetails);

constexpr DWORD ACM_FORMATSUGGESTF_WFORMATTAG = 0x00010000;
constexpr DWORD ACM_FORMATSUGGESTF_NCHANNELS = 0x00020000;
constexpr DWORD ACM_FORMATSUGGESTF_NSAMPLESPERSEC = 0x00040000;
constexpr DWORD ACM_FORMATSUGGESTF_WBITSPERSAMPLE = 0x00080000;
// A destination format the source converts to: by default 16-bit PCM for a compressed source
// and the codec's own format for PCM; the flags fix the fields named from pwfxDst.
MMRESULT acmFormatSuggest(HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, WAVEFORMATEX* pwfxDst, DWORD cbwfxDst,
                          DWORD fdwSuggest);

constexpr UINT ACM_METRIC_COUNT_DRIVERS = 1;
constexpr UINT ACM_METRIC_MAX_SIZE_FORMAT = 50;
MMRESULT acmMetrics(HACMOBJ hao, UINT uMetric, void* pMetric);

// ---- streams ----------------------------------------------------------------------------------
constexpr DWORD ACM_STREAMOPENF_QUERY = 0x00000001;
constexpr DWORD ACM_STREAMOPENF_ASYNC = 0x00000002;
constexpr DWORD ACM_STREAMOPENF_NONREALTIME = 0x00000004;

constexpr DWORD ACM_STREAMSIZEF_SOURCE = 0x00000000;
constexpr DWORD ACM_STREAMSIZEF_DESTINATION = 0x00000001;

constexpr DWORD ACM_STREAMCONVERTF_BLOCKALIGN = 0x00000004;
constexpr DWORD ACM_STREAMCONVERTF_START = 0x00000010;
constexpr DWORD ACM_STREAMCONVERTF_END = 0x00000020;

constexpr DWORD ACMSTREAMHEADER_STATUSF_DONE = 0x00010000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_PREPARED = 0x00020000;
constexpr DWORD ACMSTREAMHEADER_STATUSF_INQUEUE = 0x00100000;

struct ACMSTREAMHEADER
{
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    BYTE* pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    BYTE* pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD dwReservedDriver[10];
};

// had null: the first driver that converts between the two formats. With ACM_STREAMOPENF_QUERY
// only the answer (0 or ACMERR_NOTPOSSIBLE); no stream is made.
MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst,
                       void* pwfltr, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT acmStreamClose(HACMSTREAM has, DWORD fdwClose);
MMRESULT acmStreamSize(HACMSTREAM has, DWORD cbInput, DWORD* pdwOutputBytes, DWORD fdwSize);
MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwPrepare);
MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwUnprepare);
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, DWORD fdwConvert);
// Forgets buffered input and output and the codec's state (a seek follows).
MMRESULT acmStreamReset(HACMSTREAM has, DWORD fdwReset);
