// Functions of neighbours that projectio calls and whose owners are not built yet. Each moves
// to its owner when the owner is built.
#include "platform/base/Pending.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"

// projectio's own: the lock file of a project (".ze~" beside it, or the stored lock path) is not
// written yet.
void DeleteZezLockFile(ProjektInfo*) { HALMORA_PENDING("DeleteLockFile"); }
