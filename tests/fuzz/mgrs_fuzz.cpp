/*
 * Feeds arbitrary bytes to the MGRS reference parser twice, on WGS 84 with the new lettering and
 * on a Clarke 1866 datum with the old, and aborts when a parse that does not throw yields a
 * non-finite x, a latitude outside ±90 or a z outside the accepted digit counts.
 */
#include <oecore/core/exception.h>
#include <oecore/core/runtime.h>
#include <oecore/crs/crs.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

OmbRef<OmbGeodeticDatum> clarke1866;

// A reference parses to a point on the globe with its number of digits, or
// throws; in either lettering scheme.
void parse(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, const OmbString& text) {
    OmbPoint p;
    try {
        p = OmbCrs::parseMgrs(datum, scheme, text);
    } catch (const OmbException&) {
        return;
    }
    const bool digitsOk = p.z == -2 || (p.z >= 0 && p.z <= 16 && int(p.z) % 2 == 0);
    // Written as !(fabs(y) <= 90) so that a NaN latitude also aborts, since every comparison with
    // NaN is false.
    if (!std::isfinite(p.x) || !(std::fabs(p.y) <= 90) || !digitsOk) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OmbRuntime::init();
    clarke1866 = new OmbGeodeticDatum(OmbEllipsoid::clarke1866(), OmbPrimeMeridian::greenwich(), {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OmbString text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
    parse(OmbGeodeticDatum::wgs84(), OmbMgrsLetteringScheme::MgrsNew, text);
    parse(clarke1866, OmbMgrsLetteringScheme::MgrsOld, text);
    return 0;
}
