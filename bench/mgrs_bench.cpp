// MGRS references for 100,000 random points (the globe between the UPS
// caps, and the caps themselves), formatted to 10 digits and parsed back,
// against GeographicLib's UTMUPS and MGRS on the same points and texts.
#include <oecore/core/runtime.h>
#include <oecore/crs/crs.h>

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>

#include <random>
#include <string>
#include <vector>

#include "ratioreporter.h"

namespace {

constexpr std::size_t pointCount = 100'000;

const std::vector<OmbPoint>& points() {
    static const std::vector<OmbPoint> all = [] {
        // Longitudes and latitudes are uniform over the whole globe, so points above 84 N and
        // below 80 S fall into the UPS caps. The fixed seed gives every benchmark the same points.
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90);
        std::vector<OmbPoint> p(pointCount);
        for (OmbPoint& q : p) q = OmbPoint(lon(random), lat(random));
        return p;
    }();
    return all;
}

// The references are formatted once by OECore, so both parsers read identical texts, and the cost
// of formatting stays out of the parse timings.
const std::vector<OmbString>& references() {
    static const std::vector<OmbString> all = [] {
        std::vector<OmbString> texts;
        for (const OmbPoint& p : points())
            texts.push_back(
                OmbCrs::formatMgrs(OmbGeodeticDatum::wgs84(), OmbMgrsLetteringScheme::MgrsNew, false, 10, p));
        return texts;
    }();
    return all;
}

void formatOECore(benchmark::State& state) {
    for (auto _ : state)
        for (const OmbPoint& p : points())
            benchmark::DoNotOptimize(
                OmbCrs::formatMgrs(OmbGeodeticDatum::wgs84(), OmbMgrsLetteringScheme::MgrsNew, false, 10, p));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointCount));
}

// On another datum (no peer: GeographicLib's MGRS is WGS 84 only).
void formatOECoreOnClarke1866(benchmark::State& state) {
    // The Clarke 1866 ellipsoid is paired with the old lettering scheme. There is no peer, so this
    // benchmark appears in no ratio pair.
    const OmbRef<OmbGeodeticDatum> datum(
        new OmbGeodeticDatum(OmbEllipsoid::clarke1866(), OmbPrimeMeridian::greenwich(), {}));
    for (auto _ : state)
        for (const OmbPoint& p : points())
            benchmark::DoNotOptimize(OmbCrs::formatMgrs(datum, OmbMgrsLetteringScheme::MgrsOld, false, 10, p));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointCount));
}

// GeographicLib needs two calls: UTMUPS::Forward picks the zone, the hemisphere and the
// easting/northing, then MGRS::Forward writes the text.
void formatGeographicLib(benchmark::State& state) {
    using namespace GeographicLib;
    for (auto _ : state)
        for (const OmbPoint& p : points()) {
            int zone;
            bool north;
            double x, y;
            UTMUPS::Forward(p.y, p.x, zone, north, x, y);
            std::string text;
            // A precision of 5 gives five digits per coordinate, ten in all, matching OECore's 10.
            // The latitude is passed so MGRS::Forward can choose the band letter.
            MGRS::Forward(zone, north, x, y, p.y, 5, text);
            benchmark::DoNotOptimize(text);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointCount));
}

void parseOECore(benchmark::State& state) {
    // The texts are taken by reference from the cache, so building them never falls inside the
    // timed loop.
    const std::vector<OmbString>& texts = references();
    for (auto _ : state)
        for (const OmbString& text : texts)
            benchmark::DoNotOptimize(
                OmbCrs::parseMgrs(OmbGeodeticDatum::wgs84(), OmbMgrsLetteringScheme::MgrsNew, text));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointCount));
}

void parseGeographicLib(benchmark::State& state) {
    using namespace GeographicLib;
    // Converting to std::string happens before timing, so only parsing is measured.
    std::vector<std::string> texts;
    for (const OmbString& text : references()) texts.emplace_back(text);
    for (auto _ : state)
        for (const std::string& text : texts) {
            int zone, precision;
            bool north;
            double x, y, lat, lon;
            // Parsing mirrors formatting in reverse: MGRS::Reverse recovers the zone and the
            // easting/northing, then UTMUPS::Reverse turns them into latitude and longitude.
            MGRS::Reverse(text, zone, north, x, y, precision);
            UTMUPS::Reverse(zone, north, x, y, lat, lon);
            benchmark::DoNotOptimize(lat);
            benchmark::DoNotOptimize(lon);
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pointCount));
}

}  // namespace

// Compared pairs run three repetitions each, and the reporter keeps the best one.
BENCHMARK(formatOECore)->Name("OECoreFormat")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(formatOECoreOnClarke1866)->Name("OECoreFormatOnClarke1866")->Unit(benchmark::kMillisecond);
BENCHMARK(formatGeographicLib)->Name("GeographicLibFormat")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(parseOECore)->Name("OECoreParse")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(parseGeographicLib)->Name("GeographicLibParse")->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    OmbRuntime::init();
    const int result =
        runWithRatios(argc, argv, {{"OECoreFormat", "GeographicLibFormat"}, {"OECoreParse", "GeographicLibParse"}});
    OmbRuntime::shutdown();
    return result;
}
