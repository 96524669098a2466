#pragma once
// The few file operations the core's writers share, on plain descriptors.
#include <string_view>

namespace core {

// Owns an open descriptor and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

// Writes all of `bytes`, going on after interrupted and partial writes.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace core
