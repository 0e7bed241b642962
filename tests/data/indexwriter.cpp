// The other process of the index file tests.
//   indexwriter PATH              writes two versions of an index file over
//                                 PATH, in turn, until it is killed
//   indexwriter --hold-lock PATH  holds PATH's index file lock for a moment,
//                                 then marks "PATH.released" and lets go
#include <oecore/oecore.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

int holdLock(const std::string& path) {
    const OmbIndexFileLock lock{OmbString(path)};
    std::ofstream(path + ".ready").put('1');
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::ofstream(path + ".released").put('1');
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--hold-lock") return holdLock(argv[2]);
    if (argc != 2) return 2;
    OmbRuntime::init();
    OmbIndexFileHeader versions[2];
    OmbSpatialIndex<std::uint32_t> indexes[2] = {OmbSpatialIndex<std::uint32_t>(OmbRect(0, 0, 100, 100)),
                                                 OmbSpatialIndex<std::uint32_t>(OmbRect(0, 0, 100, 100))};
    for (int v = 0; v < 2; ++v) {
        versions[v].bounds = OmbRect(0, 0, 100, 100);
        const int count = v == 0 ? 500 : 900;
        for (int i = 0; i < count; ++i) {
            versions[v].files.push_back(OmbString("file" + std::to_string(i)));
            const double x = i % 97, y = i % 89;
            indexes[v].insert(OmbRect(x, y, x + 1, y + 1), std::uint32_t(i));
        }
    }
    // Ready to write: the test waits for this mark before it picks a moment.
    std::ofstream(std::string(argv[1]) + ".ready").put('1');
    for (unsigned turn = 0;; ++turn) OmbIndexFile::save(OmbString(argv[1]), versions[turn % 2], {}, indexes[turn % 2]);
}
