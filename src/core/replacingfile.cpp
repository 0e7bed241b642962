#include <oecore/core/replacingfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

std::string folderOf(const std::string& target) {
    const std::filesystem::path path(target);
    return path.has_parent_path() ? path.parent_path().string() : std::string(".");
}

// fsync of a file or folder by name.
bool syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return synced;
}

}  // namespace

OmbReplacingFile::OmbReplacingFile(const OmbString& target) : target_(target.view()) {
    // A private folder beside the target, unique by mkdtemp, holds the
    // temporary under the target's own name: writers that insist on
    // creating their file themselves can, and no other writer can meet it.
    const std::string name = std::filesystem::path(target_).filename().string();
    const std::string pattern = folderOf(target_) + "/." + name + ".XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!::mkdtemp(folder.data())) return;
    folder_ = folder.data();
    temporary_ = folder_ + "/" + name;
}

OmbReplacingFile::~OmbReplacingFile() {
    if (folder_.empty()) return;
    const int saved = errno;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    ::rmdir(folder_.c_str());
    errno = saved;
}

bool OmbReplacingFile::commit() {
    if (!created()) return false;
    if (!syncPath(temporary_, O_RDONLY) || std::rename(temporary_.c_str(), target_.c_str()) != 0)
        return false;  // the destructor removes the temporary
    temporary_.clear();
    // The rename itself is durable once the folder is synced.
    syncPath(folderOf(target_), O_RDONLY | O_DIRECTORY);
    return true;
}
