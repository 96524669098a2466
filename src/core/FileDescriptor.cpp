/*
 * Closes owned descriptors and pushes whole buffers through write.
 */
#include "core/FileDescriptor.h"

#include <cerrno>

#include <unistd.h>

namespace core {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero return counts as failure too: retrying it could loop forever without progress.
        if (n <= 0) return false;
        bytes.remove_prefix(std::size_t(n));
    }
    return true;
}

}  // namespace core
