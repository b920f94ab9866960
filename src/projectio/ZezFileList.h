// The file list of a project file (list "phys"): one "file" record per wave project or
// offline source that an object of the project plays from, each optionally preceded by
// "ufil" with the file's long path in UTF-16. Object records refer to a file by its number
// in this list.
//
// The project's file table keeps the entries read from a file; an entry that the referenced
// file loader (installed at start-up, ZezSourceFiles.h) has loaded carries its wave project. An
// entry the loader could not open stays in the table unresolved, its objects keep their
// numbers, and the next save writes the entries that objects still use.
//
// Threads: main thread.
#pragma once

#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFormat.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#pragma pack(push, 1)
struct ZezFileEntry
{
    char zf_Folder[130]; // without a trailing separator, 129 bytes at most
    char zf_Name[128];
    uint16_t zf_Kind;    // ZEZ_FILE_*
    char zf_Path[260];
};
#pragma pack(pop)
static_assert(sizeof(ZezFileEntry) == 520);
static_assert(offsetof(ZezFileEntry, zf_Kind) == 258);
static_assert(offsetof(ZezFileEntry, zf_Path) == 260);

constexpr FOURCC ZEZ_ID_FILES = MakeZezId("phys");
constexpr FOURCC ZEZ_ID_FILE = MakeZezId("file");
constexpr FOURCC ZEZ_ID_FILE_LONG_NAME = MakeZezId("ufil");
constexpr DWORD ZEZ_FILE_LONG_NAME_MAX = 520; // bytes of "ufil" read
constexpr size_t ZEZ_FOREIGN_FILE_RECORD_SIZE = 2320;

constexpr uint16_t ZEZ_FILE_WAVE_DISK = 0;  // wave project with sample flag 0x2
constexpr uint16_t ZEZ_FILE_WAVE = 1;
constexpr uint16_t ZEZ_FILE_MIDI = 2;       // set by the reader for ".MID" names
constexpr uint16_t ZEZ_FILE_OFFLINE = 3;    // may become an offline source
constexpr uint16_t ZEZ_FILE_ARCHIVE = 4;    // "daccord:" and an archive identifier
constexpr uint16_t ZEZ_FILE_ADM = 5;        // wave project with sample flag 0x40000

// Load options the reader adds for a referenced file.
constexpr uint64_t ZEZ_LOAD_PROJECT_FILES = 0x2000000;
constexpr uint64_t ZEZ_LOAD_OFFLINE_KIND = 0x800000;
constexpr uint64_t ZEZ_LOAD_LEFT_OF_STEREO_PAIR = 0x4000000000;
constexpr uint64_t ZEZ_LOAD_NO_UNICODE_NAMES = 0x100000000; // bit 32: long names left alone

struct ZezFileRef
{
    ZezFileEntry entry{};
    ProjektInfo* loaded = nullptr; // the wave project, once loaded
};

// Loads one referenced file for the project being read: 1 with *loaded set (may stay null for
// a file that becomes an offline source), 0 when it cannot be loaded (the project load fails).
using ZezReferencedFileLoader = int (*)(ProjektInfo* projekt, const ZezFileEntry* entry, LONG number,
                                        uint64_t loadOptions, ProjektInfo** loaded);
// Installs the loader (null: none) and returns the previous one.
ZezReferencedFileLoader SetZezReferencedFileLoader(ZezReferencedFileLoader loader);

// The project's file table; created on first use.
std::vector<ZezFileRef>& ZezFileTable(const ProjektInfo* projekt);
// A file entry for a path: folder and name split at the last separator.
ZezFileEntry MakeZezFileEntry(const char* path, uint16_t kind);
// Appends an entry to the file table and returns its number.
LONG AddZezFileReference(const ProjektInfo* projekt, const char* path, uint16_t kind);
// The table entry an object plays from (-1 none); objects with a source wave project are
// numbered by that project on saving.
void SetZezObjectFile(const ProjektInfo* projekt, const PlayListEntry* object, LONG number);
LONG GetZezObjectFile(const ProjektInfo* projekt, const PlayListEntry* object);

// Writes "phys" and numbers the objects for the object records that follow (ZezObjectFileNumber).
// Returns 1, or 0 on the first failed chunk.
int WriteZezFileList(ProjektInfo* projekt, const char* targetPath, HMMIO file, int includeUsed, DWORD saveOptions);
// Numbers the files of the project as WriteZezFileList does, without writing (template saves).
void NumberZezFiles(ProjektInfo* projekt);
// The number the last numbering gave the object's file, -1 none.
LONG ZezObjectFileNumber(const ProjektInfo* projekt, const PlayListEntry* object);

// The load options for a referenced file (project-file load, offline kind, left half of a
// stereo pair of mono files).
uint64_t ZezReferencedFileOptions(const ZezFileEntry& entry, uint64_t loadOptions);

// Reads the entries of one "phys" list, chunk by chunk.
class ZezFileListReader
{
public:
    ZezFileListReader(ProjektInfo* projekt, uint64_t loadOptions) : projekt_(projekt), options_(loadOptions) {}
    void LongName(const BYTE* bytes, size_t size);
    // The entry of a "file" record as read, with its long name applied.
    ZezFileEntry Prepare(const BYTE* bytes, size_t size);
    // The entry of a "file" record of the other product line (ZEZ_FOREIGN_FILE_RECORD_SIZE
    // bytes): the path is its second folder with its name; when that file does not exist, the
    // first folder (the longer form when it has one) with the alternative name, where an
    // alternative name ending in "_ogg" or "_mp3" stands for the ".ogg" or ".mp3" file.
    ZezFileEntry PrepareForeign(const BYTE* bytes, size_t size);
    // Loads the entry and adds it to the table; false when the referenced file could not be loaded.
    bool Load(const ZezFileEntry& entry);

private:
    ProjektInfo* projekt_;
    uint64_t options_;
    std::vector<WCHAR> longName_;
    bool haveLongName_ = false;
};
