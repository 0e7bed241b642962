#include <oecore/core/replacingfile.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string folderOf(const std::string& target) {
    const fs::path path(target);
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

// The private folders of a target's writers are ".<name>.XXXXXX".
std::string folderPrefix(const std::string& target) { return "." + fs::path(target).filename().string() + "."; }

bool isWritersFolder(const fs::directory_entry& entry, const std::string& prefix) {
    const std::string name = entry.path().filename().string();
    std::error_code error;
    return name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
           entry.is_directory(error) && !entry.is_symlink(error);
}

// Removes the private folders of writers that died before they finished (a
// live writer holds its folder's lock until it is done).
void removeAbandonedFolders(const std::string& target) {
    const std::string prefix = folderPrefix(target);
    std::error_code error;
    for (fs::directory_iterator it(folderOf(target), error), end; !error && it != end; it.increment(error)) {
        if (!isWritersFolder(*it, prefix)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
        ::close(fd);
    }
}

}  // namespace

OmbReplacingFile::OmbReplacingFile(const OmbString& target) : target_(target.view()) {
    const int saved = errno;
    removeAbandonedFolders(target_);
    errno = saved;
    // A private folder beside the target, unique by mkdtemp, holds the
    // temporary under the target's own name: writers that insist on
    // creating their file themselves can, and no other writer can meet it.
    // Its lock tells others the writer lives; a folder removed as abandoned
    // between its making and its locking is made again.
    const std::string pattern = folderOf(target_) + "/" + folderPrefix(target_) + "XXXXXX";
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<char> folder(pattern.begin(), pattern.end());
        folder.push_back('\0');
        if (!::mkdtemp(folder.data())) return;
        const int fd = ::open(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info;
        if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            lockFd_ = fd;
            folder_ = folder.data();
            temporary_ = folder_ + "/" + fs::path(target_).filename().string();
            return;
        }
        if (fd >= 0) ::close(fd);
        ::rmdir(folder.data());
    }
}

OmbReplacingFile::~OmbReplacingFile() {
    if (folder_.empty()) return;
    const int saved = errno;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    ::rmdir(folder_.c_str());
    ::close(lockFd_);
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
