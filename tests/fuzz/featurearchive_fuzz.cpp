#include <oecore/core/exception.h>
#include <oecore/geometry/featurearchive.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

// Whatever the bytes, reading gives a feature or throws; a feature read
// writes back to an archive that reads into the same feature again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    OmbRef<OmbFeature> feature;
    try {
        feature = OmbFeature::fromStream(in, OmbRef<OmbCrs>(), 1);
    } catch (const OmbException&) {
        return 0;
    }
    std::ostringstream once, twice;
    feature->save(once, OmbFeatureSaveMode::WithAttributes);
    std::istringstream again(once.str());
    OmbFeature::fromStream(again, OmbRef<OmbCrs>(), 1)->save(twice, OmbFeatureSaveMode::WithAttributes);
    if (once.str() != twice.str()) std::abort();
    return 0;
}
