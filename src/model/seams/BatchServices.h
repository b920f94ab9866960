// What the data model asks of the broadcast-system links. Installed at start-up
// (app/EngineWiring); a pending stand-in until then. Main thread (the device reservations also
// the device threads that open and close devices).
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

namespace halmora::seams
{
struct BatchServices
{
    // Ends an open link command and frees the project's link record with its buffer.
    void (*dropBroadcastLink)(ProjektInfo* projekt);
    // The links' device manager: an audio device is reserved while the program has it open.
    void (*reserveAudioDevice)(int32_t device, bool output);
    void (*releaseAudioDevice)(int32_t device, bool output);

    // ---- a saved project's database link (only asked for a project that has a link record) ------
    // Whether the link belongs to a database, with the path of the linked project.
    bool (*databaseLinkPath)(const ProjektInfo* projekt, std::string& path);
    // Writes the project description of the broadcast-system link beside the saved project.
    void (*writeProjectDescription)(ProjektInfo* projekt);
    // Tells the database system that its project was saved.
    void (*databaseProjectSaved)(ProjektInfo* projekt);
};

template <> ServiceTable<BatchServices>& Storage<BatchServices>();
inline const BatchServices& Batch()
{
    return Storage<BatchServices>().Get();
}
} // namespace halmora::seams
