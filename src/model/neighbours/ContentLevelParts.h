// Content-level markers (marker names "L" followed by digits 1 to 5) written as timed parts
// into the EBUCore part of a project's ADM metadata, after the ADM export has built the
// document: one outer part "ContentLevelClips" appended to coreMetadata, with one inner part
// (start, duration to the next marker, level) per matching marker.
//
// Threads: the thread that runs the export; the project's marker list must not change meanwhile.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

// The metadata of an ADM document as XML text (tab indentation, "\n" line ends). The ADM
// model of the export implements it; SetMetadataXml replaces the whole metadata.
class AdmMetadataDocument
{
public:
    virtual ~AdmMetadataDocument() = default;
    virtual std::string GetMetadataXml() const = 0;
    virtual void SetMetadataXml(const std::string& xml) = 0;
};

// Adds the parts; a document that cannot be parsed, lacks ebuCoreMain/coreMetadata, or a
// project without a matching marker leaves the document untouched.
void WriteContentLevelParts(ProjektInfo* projekt, AdmMetadataDocument* document);

// "hh:mm:ss:" and the remaining milliseconds times 100, rounded, in 5 digits.
std::string FormatContentLevelTimecode(double milliseconds);

namespace halmora::model
{
// The end of the project's content (largest end of the last object of each track) from the
// edit code. Default: the data model's own walk of the tracks. Returns the previous one.
using ContentEndFn = int64_t (*)(ProjektInfo* projekt, DWORD flags);
ContentEndFn InstallContentEndService(ContentEndFn fn);
int64_t ContentEndOfTracks(ProjektInfo* projekt, DWORD flags);
} // namespace halmora::model
