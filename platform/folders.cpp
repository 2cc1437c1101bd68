/*
 * Joins folder and name with one '/', adding none when folder is empty or already ends in a
 * separator (on Windows also '\' or a drive's ':').
 */
#include "folders.h"

namespace platform {

std::string join_path(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/'
#ifdef _WIN32
        && path.back() != '\\' && path.back() != ':'
#endif
    ) {
        path += '/';
    }
    path += name;
    return path;
}

} // namespace platform
