// OmbReplacingFile: writes a file so that readers of the target only ever
// see the old file or the complete new one. The content goes to a temporary
// file in a private folder this object creates beside the target (so two
// writers never share it, and writers that must create their file
// themselves can), and is synced and renamed over the target on commit;
// what is never committed is removed, and only what this object created.
// A writer holds a lock on its folder while it lives, so that the next
// writer of the target can remove the folders of writers that were killed
// before they finished.
//
// Thread safety: one thread at a time per object; any number of objects may
// write the same target at once (the last commit wins, whole).
#pragma once

#include <oecore/core/string.h>

#include <string>

class OmbReplacingFile {
public:
    // Creates the private folder; created() says whether that worked (errno
    // then tells why).
    explicit OmbReplacingFile(const OmbString& target);
    ~OmbReplacingFile();
    OmbReplacingFile(const OmbReplacingFile&) = delete;
    OmbReplacingFile& operator=(const OmbReplacingFile&) = delete;

    bool created() const noexcept { return !folder_.empty(); }
    // The temporary to create and write, under any API that takes a path.
    const std::string& path() const noexcept { return temporary_; }
    // Syncs the temporary to disk and renames it over the target; false
    // (and the temporary gone) when any step fails.
    bool commit();

private:
    std::string target_;
    std::string folder_;
    std::string temporary_;
    int lockFd_ = -1;
};
