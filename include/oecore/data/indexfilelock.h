// OmbIndexFileLock: while one lives, no other data set, in this process or
// any other, works with the same dataset index file. It locks the file
// "<index file>.lock" beside the index (made when missing and left behind
// for the next holder); the lock goes with the holder, even one killed.
// Where no lock file can be made (a read-only folder, a package) nobody can
// write the index either, and the lock holds nothing.
//
// Thread safety: one thread per object; any number of objects at once.
#pragma once

#include <oecore/core/string.h>

class OmbIndexFileLock {
public:
    // Waits for the lock on indexPath; an empty path locks nothing.
    explicit OmbIndexFileLock(const OmbString& indexPath);
    ~OmbIndexFileLock();
    OmbIndexFileLock(const OmbIndexFileLock&) = delete;
    OmbIndexFileLock& operator=(const OmbIndexFileLock&) = delete;

    bool held() const noexcept { return fd_ >= 0; }

private:
    int fd_ = -1;
};
