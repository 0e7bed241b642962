#include <oecore/core/exception.h>
#include <oecore/core/runtime.h>
#include <oecore/data/indexfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

// Whatever the bytes, a dataset index file reads with its header, names
// and every node, or throws; queries over it answer or throw.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OmbRuntime::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    OmbIndexFileReader reader;
    try {
        reader.open(std::make_unique<std::istringstream>(std::string(reinterpret_cast<const char*>(data), size)),
                    OmbString("fuzz.rsi"));
        OmbIndexFileStream& in = reader.stream();
        for (int i = 0; i < 4; ++i) in.string();
        in.u32();
        reader.readFilesAndTree();
        reader.query(reader.bounds(), [](std::uint32_t) { return true; });
        reader.loadAll();
    } catch (const OmbException&) {
    }
    return 0;
}
