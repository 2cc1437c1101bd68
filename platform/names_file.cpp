/*
 * Tells whether a path reaches a known file by comparing file identities.
 */
#include "platform.h"

namespace platform {

bool names_file(const char* path, PathFrom from, const FileIdentity* identity)
{
    FileIdentity other;
    // A null identity or a failed lookup answers no.
    return identity != nullptr && file_identity(path, from, &other) == 0 &&
           other.device == identity->device && other.inode == identity->inode;
}

} // namespace platform
