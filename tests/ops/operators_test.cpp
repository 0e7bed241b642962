// The operators that make new features: the map grid (checked against
// GeographicLib's GeoConvert), buffer zones, levels of detail and the raster
// operators.
#include <oecore/oecore.h>

#include <bufferzoneop.h>
#include <gridgenerator.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "../core/tempdir.h"
#include "../runtimescope.h"
#include "chains.h"

namespace {

class Operators : public RuntimeScope {};

// Copies the value out of the view so that the returned string outlives the local OmbString it was
// read into.
std::string text(const OmbFeature& feature, const OmbAtomConstant& key) {
    OmbString value;
    feature.attributes()->get(key, value);
    return std::string(value.view());
}

double number(const OmbFeature& feature, const OmbAtomConstant& key) {
    // NaN is what comes back if get leaves the value unchanged, so a missing number can't pass as
    // 0 in the additions and comparisons below.
    double value = std::nan("");
    feature.attributes()->get(key, value);
    return value;
}

// GeoConvert's MGRS references ("lat lon" lines in, at 1 km precision).
std::vector<std::string> geoConvert(const std::vector<OmbPoint>& lola) {
    // dir stays alive until the function returns, so points.txt still exists while GeoConvert
    // reads it through the pipe.
    const TempDir dir;
    std::ofstream input(dir / "points.txt");
    // The default six significant digits would keep only four decimals of 63.9876, about 11 m at
    // this latitude, too coarse for the half-metre offsets; twelve digits keep them.
    input.precision(12);
    // OmbPoint holds longitude in x and latitude in y, so y is written first.
    for (const OmbPoint& p : lola) input << p.y << " " << p.x << "\n";
    input.close();
    const std::string command = "GeoConvert -m -p -3 < " + (dir / "points.txt").string();
    // If popen fails the pipe is null, nothing is read and an empty vector is returned, which the
    // comparison in the test then rejects.
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<std::string> references;
    char line[64];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        std::string reference(line);
        // On a line holding only line breaks, find_last_not_of gives npos and npos + 1 wraps to 0,
        // so the reference becomes empty instead of throwing.
        reference.erase(reference.find_last_not_of("\r\n") + 1);
        // GeoConvert writes zones 1 to 9 with a leading zero.
        if (reference.size() > 1 && reference[0] == '0') reference.erase(0, 1);
        references.push_back(reference);
    }
    // pclose is only called on a pipe that was actually opened.
    if (pipe) pclose(pipe);
    return references;
}

TEST_F(Operators, TheMgrsGridsCrossingsAreTheReferencesGeoConvertGives) {
    OmbRef<OmbGridGenerator> grid(new OmbGridGenerator);
    // A line every kilometre matches the 1 km precision asked of GeoConvert, so square plus two
    // labels can equal its reference.
    grid->interval = 1000;
    // Across the edge of zones 32 and 33 at 12 E, and across the V/W bands
    // at 64 N.
    auto info = request(OmbRect(11.9, 63.95, 12.1, 64.05));
    // 0.2 degrees of width at 1e-4 degrees a pixel is 2000 pixels, the pixelWidth set next.
    info->unitsPerPixelX = info->unitsPerPixelY = 1e-4;
    info->pixelWidth = 2000;
    const auto lines = pullAll(grid, info);
    ASSERT_GT(lines.size(), 40u);

    // Crossings of an easting and a northing line of one square, each moved
    // half a metre into the cell north-east of it.
    std::map<std::string, std::vector<OmbRef<OmbFeature>>> eastings, northings;
    // Lines are grouped by square, so easting and northing lines are only paired within one
    // square; any axis value other than "easting" is filed as a northing.
    for (const OmbRef<OmbFeature>& line : lines) {
        const std::string square = text(*line, OmbGridGenerator::gridSquareKey);
        (text(*line, OmbGridGenerator::gridAxisKey) == "easting" ? eastings : northings)[square].push_back(line);
    }
    std::vector<OmbPoint> points;
    std::vector<std::string> expected;
    std::set<std::string> squares;
    for (const auto& [square, columns] : eastings)
        for (const OmbRef<OmbFeature>& column : columns)
            for (const OmbRef<OmbFeature>& row : northings[square]) {
                // The easting line's zone serves for both values, since both lines carry the same
                // square key.
                std::int64_t zone = 0;
                column->attributes()->get(OmbGridGenerator::gridZoneKey, zone);
                // The half metre keeps each point off the cell boundaries, so GeoConvert's 1 km
                // reference is that of the cell north-east of the crossing, not one picked by
                // rounding on an edge.
                OmbPoint crossing(number(*column, OmbGridGenerator::gridValueKey) + 0.5,
                                  number(*row, OmbGridGenerator::gridValueKey) + 0.5);
                // Unprojecting in place turns easting and northing into longitude and latitude,
                // the units the lines' bounds are compared in below.
                OmbCrs::wgs84Utm(int(zone), OmbUTMHemisphere::North)->unproject(crossing);
                // Where both pieces reach: along the easting line, across the
                // northing line.
                const OmbRect along = column->bounds(), across = row->bounds();
                // Lines are cut at zone and band edges, so two lines of one square need not meet;
                // a crossing outside either piece's extent is skipped.
                if (crossing.y < along.ymin || crossing.y > along.ymax || crossing.x < across.xmin ||
                    crossing.x > across.xmax)
                    continue;
                points.push_back(crossing);
                expected.push_back(square + text(*column, OmbGridGenerator::gridLabelKey) +
                                   text(*row, OmbGridGenerator::gridLabelKey));
                squares.insert(square);
            }
    ASSERT_GT(points.size(), 50u);
    EXPECT_GE(squares.size(), 4u) << "two zones and two bands";
    // Points and expected references are built in the same order, so element-wise equality also
    // checks that GeoConvert returned one line per point.
    EXPECT_EQ(geoConvert(points), expected);

    // Every line stays within its zone: the 12 E meridian is the edge.
    for (const OmbRef<OmbFeature>& line : lines) {
        const OmbRect b = line->bounds();
        std::int64_t zone = 0;
        line->attributes()->get(OmbGridGenerator::gridZoneKey, zone);
        // Any zone other than 32 is held to the east side, so a line whose zone attribute is
        // missing (zone stays 0) is checked there too; 1e-9 degrees allows for rounding at the
        // cut.
        if (zone == 32)
            EXPECT_LE(b.xmax, 12 + 1e-9);
        else
            EXPECT_GE(b.xmin, 12 - 1e-9);
    }
}

TEST_F(Operators, TheGraticuleFollowsTheIntervalOrTheScale) {
    OmbRef<OmbGridGenerator> grid(new OmbGridGenerator);
    grid->gridType = OmbGridType::Graticule;
    grid->interval = 0.5;
    auto info = request(OmbRect(9.2, 49.9, 11.1, 51.2));
    const auto lines = pullAll(grid, info);
    std::vector<std::string> labels;
    for (const auto& line : lines) labels.push_back(text(*line, OmbGridGenerator::gridLabelKey));
    // Meridians come first, west to east, then parallels, south to north: the 0.5-degree multiples
    // inside 9.2..11.1 are 9.5 to 11, inside 49.9..51.2 they are 50 to 51.
    EXPECT_EQ(labels, (std::vector<std::string>{"9.5°E", "10°E", "10.5°E", "11°E", "50°N", "50.5°N", "51°N"}));
    // The first meridian spans the whole requested latitude range, 49.9 to 51.2, at x 9.5.
    EXPECT_EQ(lines[0]->bounds(), OmbRect(9.5, 49.9, 9.5, 51.2));
    // In Web Mercator meridians are straight and parallels too; the lines
    // keep their attributes.
    info->crs = OmbCrs::wgs84MercatorWeb();
    // The same long/lat rectangle becomes the area in Mercator metres, so the same seven lines are
    // expected back.
    OmbCrs::wgs84LongLat()->projectTo(*info->crs, OmbRect(9.2, 49.9, 11.1, 51.2), info->area);
    EXPECT_EQ(pullAll(grid, info).size(), 7u);

    // One minute of arc at 1:25 000 and five degrees at 1:10 000 000; MGRS spacing is 1 km at 1:50
    // 000 and 10 km at 1:500 000.
    EXPECT_EQ(OmbGridGenerator::graticuleIntervalForScale(25000), 1.0 / 60);
    EXPECT_EQ(OmbGridGenerator::graticuleIntervalForScale(10000000), 5);
    EXPECT_EQ(OmbGridGenerator::mgrsSpacingForScale(50000), 1000);
    EXPECT_EQ(OmbGridGenerator::mgrsSpacingForScale(500000), 10000);
}

// Coordinates are metres of UTM zone 33 north, whose central meridian runs through easting 500000,
// where the tests below place their geometry.
OmbRef<OmbFeature> utmFeature(OmbGeometry* geometry) {
    return OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(geometry), OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North)));
}

// Buffers one feature and sums the areas of all zones returned, 0 when none are. The 0..1e6 by
// 0..1e7 request covers every test geometry, and each call replaces op's input, so op is reused
// across calls.
double zoneArea(OmbBufferZoneOp& op, const OmbRef<OmbFeature>& feature, double unitsPerPixel = 1) {
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet(feature->crs()));
    set->insert(feature);
    op.input(readOf(set));
    auto info = request(OmbRect(0, 0, 1e6, 1e7));
    info->crs = feature->crs();
    info->unitsPerPixelX = info->unitsPerPixelY = unitsPerPixel;
    double area = 0;
    for (const auto& zone : pullAll(OmbRef<OmbOperator>(&op), info)) area += zone->asPolygon()->area();
    return area;
}

TEST_F(Operators, BufferZonesHaveTheirDistanceAndEnds) {
    OmbRef<OmbBufferZoneOp> op(new OmbBufferZoneOp);
    op->distance = 100;
    op->segmentsPerCircle = 360;
    // On the central meridian of a UTM zone a metre on the ground is
    // 0.9996 units of the plane.
    constexpr double k = 0.9996;
    // A 100 m ground radius is 99.96 plane units, so π·1e4·k² ≈ 31391; 5 units absorb the
    // 360-segment polygon falling slightly inside the true circle.
    EXPECT_NEAR(zoneArea(*op, utmFeature(new OmbPointGeometry(500000, 5500000))), M_PI * 1e4 * k * k, 5);
    op->distance = 10;
    const auto road = [] {
        return utmFeature(new OmbLineGeometry(OmbPointArray{{500000, 5500000}, {501000, 5500000}}));
    };
    // The length is already in plane units, so only the 20 m width takes k: 20000·k for the band
    // plus two half circles of 10·k radius.
    EXPECT_NEAR(zoneArea(*op, road()), 20000 * k + M_PI * 100 * k * k, 0.5);
    op->ends = OmbBufferEnd::Flat;
    EXPECT_NEAR(zoneArea(*op, road()), 20000 * k, 0.5);
    op->ends = OmbBufferEnd::Square;
    // Square ends lengthen the band by the distance at each end, 1000 + 2·10·k, across a width of
    // 20·k.
    EXPECT_NEAR(zoneArea(*op, road()), 20 * k * (1000 + 20 * k), 0.5);
    // Two pixels of five metres.
    op->distance = 2;
    op->distanceUnit = OmbBufferDistanceUnit::Pixels;
    // Two pixels at 5 units a pixel are 10 plane units with no scale factor, and ends are still
    // Square: 20 by 1020 is 20400.
    EXPECT_NEAR(zoneArea(*op, road(), 5), 20400, 1);
    // A polygon shrunk away yields nothing.
    op->distance = -10;
    op->distanceUnit = OmbBufferDistanceUnit::Meters;
    // Taking 10 from each side of a 10 by 10 square removes more than its half-width of 5, leaving
    // no zone and an area of 0.
    EXPECT_EQ(zoneArea(*op, utmFeature(new OmbPolygonGeometry(OmbRect(500000, 5500000, 500010, 5500010)))), 0);
    // Metres on long/lat data are measured on the ground.
    op->distance = 1000;
    op->ends = OmbBufferEnd::Round;
    const auto lola =
        OmbRef<OmbFeature>(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(15, 0)), OmbCrs::wgs84LongLat()));
    // sqrt(area / π) is the radius in degrees; at the equator 111320 m a degree turns it back into
    // metres, about 1000.
    EXPECT_NEAR(std::sqrt(zoneArea(*op, lola) / M_PI) * 111320, 1000, 10);
}

TEST_F(Operators, LevelsOfDetailChooseByScaleAndFillByCoverage) {
    const auto fine = pointSet({{1, 1}, {4, 4}});
    // The fine input declares the left half of the request, x 0..5, as its bounds, though its
    // points lie only at 1 and 4.
    fine->bounds(OmbRect(0, 0, 5, 10));
    const auto coarse = pointSet({{2, 2}, {7, 7}, {9, 1}});
    OmbRef<OmbLevelOfDetailOp> lod(new OmbLevelOfDetailOp);
    lod->addInput(readOf(fine));
    lod->addInput(readOf(coarse));
    // With one break at 25000, a scale of 10000 reads the fine input and 50000 the coarse one, as
    // the first two checks show.
    lod->levelOfDetails(OmbString("25000"));
    const auto at = [&](double scale) {
        auto info = request(OmbRect(0, 0, 10, 10));
        info->dataScale = scale;
        return xsOf(pullAll(lod, info));
    };
    EXPECT_EQ(at(10000), (std::vector<double>{1, 4}));
    EXPECT_EQ(at(50000), (std::vector<double>{2, 7, 9}));
    // Filling: the coarse data only where the fine data has none.
    lod->fillArea = true;
    // Filling takes coarse points only outside the fine bounds: 7 and 9 are kept, 2 is dropped
    // because it lies inside x 0..5.
    EXPECT_EQ(at(10000), (std::vector<double>{1, 4, 7, 9}));
    lod->fillArea = false;
    lod->criteria = OmbLevelOfDetailCriteria::Coverage;
    // By coverage the scale no longer excludes the fine input: at 50000 it supplies its half, and
    // coarse data fills the rest.
    EXPECT_EQ(at(50000), (std::vector<double>{1, 4, 7, 9}));

    // Cutting (2, 2, 4, 4) out of (0, 0, 10, 10) leaves four pieces around the hole; cutting out a
    // rectangle that covers it all leaves none.
    EXPECT_EQ(OmbLevelOfDetailOp::subtract(OmbRect(0, 0, 10, 10), OmbRect(2, 2, 4, 4)).size(), 4u);
    EXPECT_EQ(OmbLevelOfDetailOp::subtract(OmbRect(0, 0, 10, 10), OmbRect(-1, -1, 11, 11)).size(), 0u);
}

// The same call makes a 2 by 1 raster from a 2-byte grey buffer and from an 8-byte RGBA one below,
// given no format beyond the buffer.
OmbRef<OmbFeature> rasterFeature(const OmbRect& place, int width, int height, std::vector<std::uint8_t> pixels) {
    return OmbRef<OmbFeature>(
        new OmbFeature(OmbRef<OmbGeometry>(new OmbRasterGeometry(
                           place, width, height, std::make_shared<std::vector<std::uint8_t>>(std::move(pixels)))),
                       OmbCrs::wgs84LongLat()));
}

TEST_F(Operators, RastersAreReducedToTheRequestAndMerged) {
    // 4 x 4 grey cells with values 0..15, reduced by two: means of 2 x 2.
    std::vector<std::uint8_t> cells(16);
    // Cells hold 0, 10, ..., 150, row after row.
    for (int i = 0; i < 16; ++i) cells[i] = std::uint8_t(i * 10);
    const auto raster = rasterFeature(OmbRect(0, 0, 4, 4), 4, 4, cells);
    OmbRef<OmbMemoryDataSet> set(new OmbMemoryDataSet);
    set->insert(raster);
    OmbRef<OmbResampleOp> resample(new OmbResampleOp(readOf(set)));
    auto info = request(OmbRect(0, 0, 4, 4));
    // 2 units a pixel over a raster 4 units wide halves it to 2 by 2.
    info->unitsPerPixelX = info->unitsPerPixelY = 2;
    const auto reduced = pullAll(resample, info);
    ASSERT_EQ(reduced.size(), 1u);
    const auto& pixels = *reduced[0]->asRaster()->pixels();
    // Top-left block 0, 10, 40, 50 gives 25; next 20, 30, 60, 70 gives 45; the lower blocks 80,
    // 90, 120, 130 and 100, 110, 140, 150 give 105 and 125.
    EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.end()), (std::vector<std::uint8_t>{25, 45, 105, 125}));
    info->unitsPerPixelX = info->unitsPerPixelY = 1;
    // At 1 unit a pixel the raster already fits the request and keeps its width of 4.
    EXPECT_EQ(pullAll(resample, info)[0]->asRaster()->width(), 4);

    // A grey raster under an RGBA one that is transparent in its left half.
    OmbRef<OmbMemoryDataSet> under(new OmbMemoryDataSet), over(new OmbMemoryDataSet);
    under->insert(rasterFeature(OmbRect(0, 0, 2, 1), 2, 1, {50, 60}));
    // The left RGBA cell has alpha 0, the right alpha 255.
    over->insert(rasterFeature(OmbRect(0, 0, 2, 1), 2, 1, {1, 2, 3, 0, 4, 5, 6, 255}));
    OmbRef<OmbRasterMergeOp> merge(new OmbRasterMergeOp);
    merge->addInput(readOf(under));
    // A point input between the rasters, expected back as a feature of its own ahead of the one
    // merged raster.
    merge->addInput(readOf(pointSet({{1, 0.5}})));
    merge->addInput(readOf(over));
    auto mergeInfo = request(OmbRect(0, 0, 2, 1));
    const auto merged = pullAll(merge, mergeInfo);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_TRUE(merged[0]->isPoint());
    const auto& rgba = *merged[1]->asRaster()->pixels();
    // Where over is transparent the grey 50 shows in R, G and B with full alpha; the right cell is
    // over's opaque 4, 5, 6.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.end()),
              (std::vector<std::uint8_t>{50, 50, 50, 255, 4, 5, 6, 255}));
}

}  // namespace
