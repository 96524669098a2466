#pragma once
// Starting the lock keeper, in plain C++: the program does it before Qt is
// loaded, and again with Qt running should the keeper end.
#include <string>

namespace platform {

struct KeeperProcess {
    int socket = -1;  // the program's end of the socket pair
    int pid = -1;
};

// Starts `folder`/ktvr-keeper for `program` and its settings file. A socket
// of -1 when it could not be started.
KeeperProcess StartKeeper(const std::string& program, const std::string& settingsFile);

// The folder part of a file's path.
std::string FolderOf(const std::string& file);

}  // namespace platform
