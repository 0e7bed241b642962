#include <oecore/data/indexfilelock.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

OmbIndexFileLock::OmbIndexFileLock(const OmbString& indexPath) {
    if (indexPath.empty()) return;
    const std::string lockPath = std::string(indexPath.view()) + ".lock";
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(lockPath).parent_path(), error);
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    // flock belongs to the open file, so threads of one process exclude
    // each other as other processes do.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

OmbIndexFileLock::~OmbIndexFileLock() {
    if (fd_ >= 0) ::close(fd_);
}
