/*
 * Tests MGRS text conversion through OmbCrs's static calls: zone choice, formatting, parsing and
 * the error texts of both, on WGS 84 and, for the old lettering scheme, on Bessel and Clarke
 * ellipsoids. Two tests run the GeographicLib tool GeoConvert through runReferenceTool on seeded
 * random points and compare line for line, so that tool must be installed. Helpers fix the datum
 * to WGS 84 and the scheme to the new lettering, and errorOf yields the error text of a failing
 * call so messages can be compared whole.
 */
#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../errortext.h"
#include "../runtimescope.h"
#include "referencetool.h"

namespace {

class Mgrs : public RuntimeScope {};

// Short names after the scheme labels the error texts use: AA for MgrsNew, AL for MgrsOld.
constexpr OmbMgrsLetteringScheme aa = OmbMgrsLetteringScheme::MgrsNew;
constexpr OmbMgrsLetteringScheme al = OmbMgrsLetteringScheme::MgrsOld;

const OmbRef<OmbGeodeticDatum>& wgs84() { return OmbGeodeticDatum::wgs84(); }

// Clarke 1866 with Greenwich and an empty datum shift, named Nad27; the old lettering scheme
// accepts this ellipsoid.
OmbRef<OmbGeodeticDatum> clarke1866() {
    OmbRef<OmbGeodeticDatum> datum(
        new OmbGeodeticDatum(OmbEllipsoid::clarke1866(), OmbPrimeMeridian::greenwich(), OmbRef<OmbDatumShift>()));
    datum->name(OmbString("Nad27"));
    return datum;
}

// digits counts both axes together, so 10 gives five for easting and five for northing; spaces
// splits the groups.
std::string format(const OmbPoint& p, int digits, bool spaces = false) {
    return std::string(OmbCrs::formatMgrs(wgs84(), aa, spaces, digits, p));
}

std::string parseError(const char* text) {
    return errorOf([&] { OmbCrs::parseMgrs(wgs84(), aa, OmbString(text)); });
}

// Always asks for 10 digits in the chosen zone, so only the point and the zone decide the error.
std::string formatError(const OmbPoint& p, int zone) {
    return errorOf([&] { OmbCrs::formatMgrs(wgs84(), aa, false, 10, p, zone); });
}

// Random long/lat points over the globe, the polar caps and the Norway
// and Svalbard zones.
std::vector<OmbPoint> testPoints(std::size_t perRegion) {
    // Fixed seed: the points, and so the lines sent to GeoConvert, are the same on every run.
    std::mt19937 random(11);
    struct Region {
        double lon0, lon1, lat0, lat1;
    };
    // Each row is lon0, lon1, lat0, lat1: the UTM latitudes, the caps above 84 N and below 80 S,
    // the Norway and Svalbard areas, and a strip beside the antimeridian.
    const Region regions[] = {{-180, 180, -80, 84}, {-180, 180, 84, 90}, {-180, 180, -90, -80},
                              {0, 12, 56, 64},      {0, 42, 72, 84},     {-180, -170, -80, 84}};
    std::vector<OmbPoint> points;
    for (const Region& r : regions) {
        std::uniform_real_distribution<double> lon(r.lon0, r.lon1), lat(r.lat0, r.lat1);
        for (std::size_t i = 0; i < perRegion; ++i) points.emplace_back(lon(random), lat(random));
    }
    return points;
}

}  // namespace

TEST_F(Mgrs, StandardZones) {
    // By the six-degree rule 5 E would be zone 31, but at 60 N zone 32 is widened westward to
    // cover it.
    EXPECT_EQ(OmbCrs::standardMgrsZone({5, 60}), 32);  // Norway
    EXPECT_EQ(OmbCrs::standardMgrsZone({2, 60}), 31);
    EXPECT_EQ(OmbCrs::standardMgrsZone({5, 64}), 31);   // north of the Norway band
    // In band X the zones are redrawn; 10 E falls in 33 there, and 40 and 45 E fall on either side
    // of a zone edge.
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, 75}), 33);  // Svalbard
    EXPECT_EQ(OmbCrs::standardMgrsZone({40, 80}), 37);
    EXPECT_EQ(OmbCrs::standardMgrsZone({45, 80}), 38);
    // Svalbard's zones start with band X at 72: there is no 32X.
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, 72}), 33);
    EXPECT_EQ(format({10, 72}, -2), "33X");
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, 71.9999}), 32);
    // Longitudes wrap: 180 is zone 1, like -180; there is no zone 61.
    EXPECT_EQ(OmbCrs::standardMgrsZone({180, 0}), 1);
    EXPECT_EQ(OmbCrs::standardMgrsZone({-180, 0}), 1);
    EXPECT_EQ(OmbCrs::standardMgrsZone({179.999, 0}), 60);
    // 363 wraps to 3, inside zone 31, which covers 0 to 6.
    EXPECT_EQ(OmbCrs::standardMgrsZone({363, 10}), 31);
    EXPECT_EQ(format({180, 10}, 0), format({-180, 10}, 0));
    // UPS beyond 84 N and 80 S.
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, 84}), 33);
    // Latitude 84 itself stays UTM; anything higher goes to UPS North, reported as 90, and
    // anything below 80 S to UPS South, as -90.
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, 84.0001}), 90);
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, -80}), 32);
    EXPECT_EQ(OmbCrs::standardMgrsZone({10, -80.0001}), -90);
}

// GeoConvert's -p precision is digits per axis less five; -6 is the grid
// zone designator alone.
TEST_F(Mgrs, FormattingAgreesWithGeographicLib) {
    const std::vector<OmbPoint> points = testPoints(500);
    std::vector<std::string> lines;
    for (const OmbPoint& p : points) {
        char line[64];
        // GeoConvert reads latitude before longitude, so y is written first.
        std::snprintf(line, sizeof line, "%.12f %.12f", p.y, p.x);
        lines.push_back(line);
    }
    for (int digits = -2; digits <= 16; digits += 2) {
        // GeoConvert wants digits per axis less five: 10 digits give 0, 2 give -4, 16 give 3; -2,
        // the designator alone, maps to -6.
        const int precision = digits == -2 ? -6 : digits / 2 - 5;
        const std::vector<std::string> expected =
            runReferenceTool("GeoConvert -m -p " + std::to_string(precision), lines);
        ASSERT_EQ(expected.size(), points.size()) << "GeoConvert (geographiclib-tools) is needed";
        // GeoConvert writes zones 1 to 9 with a leading zero; the zone
        // number has none here.
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The bool doubles as the substring start, dropping one leading zero: "05Q..."
            // compares as "5Q...". UPS references start with a letter and stay whole.
            const bool padded = expected[i].size() > 2 && expected[i][0] == '0';
            ASSERT_EQ(format(points[i], digits), expected[i].substr(padded)) << lines[i] << " digits " << digits;
        }
    }
}

TEST_F(Mgrs, ParsingGivesTheCellCentreGeographicLibGives) {
    const std::vector<OmbPoint> points = testPoints(300);
    for (int digits = 0; digits <= 16; digits += 4) {
        std::vector<std::string> references;
        for (const OmbPoint& p : points) references.push_back(format(p, digits));
        // -g turns each reference back into latitude and longitude, to 9 decimals.
        const std::vector<std::string> centres = runReferenceTool("GeoConvert -g -p 9", references);
        ASSERT_EQ(centres.size(), references.size()) << "GeoConvert (geographiclib-tools) is needed";
        for (std::size_t i = 0; i < references.size(); ++i) {
            std::istringstream fields(centres[i]);
            double lat = 0, lon = 0;
            fields >> lat >> lon;
            const OmbPoint parsed = OmbCrs::parseMgrs(wgs84(), aa, OmbString(references[i]));
            // The parsed z carries the digit count of the reference.
            EXPECT_EQ(parsed.z, digits);
            // Near the poles longitudes spread; compare on the ground. The
            // two projections agree to some micrometres; the smallest cell
            // is a millimetre.
            const double metresPerDegree = 111320;
            // remainder folds the longitude difference into -180 to 180 so a wrap at the
            // antimeridian counts as near; the cosine shrinks east-west degrees to ground length.
            const double dx = std::remainder(parsed.x - lon, 360) * std::cos(lat * M_PI / 180) * metresPerDegree;
            const double dy = (parsed.y - lat) * metresPerDegree;
            // 5e-5 m is 50 micrometres, well under a millimetre cell, so landing on a corner
            // instead of the centre would fail.
            ASSERT_LT(std::hypot(dx, dy), 5e-5) << references[i] << " -> " << centres[i];
        }
    }
}

TEST_F(Mgrs, FormsOfTheText) {
    const OmbPoint oslo(10.75, 59.91);
    // After zone 32, band V and square NM come five easting and five northing digits.
    EXPECT_EQ(format(oslo, 10), "32VNM9786842681");
    EXPECT_EQ(format(oslo, 10, true), "32V NM 97868 42681");
    EXPECT_EQ(format(oslo, 0, true), "32V NM");
    EXPECT_EQ(format(oslo, -2, true), "32V");
    // Two digits give one per axis, a 10 km cell.
    EXPECT_EQ(format(oslo, 2), "32VNM94");
    // Digits other than 0, -2 and 2 to 16 even are metres.
    EXPECT_EQ(format(oslo, 3), format(oslo, 10));
    EXPECT_EQ(format(oslo, -4), format(oslo, 10));
    EXPECT_EQ(format(oslo, 18), format(oslo, 10));
    // Truncated, not rounded.
    EXPECT_EQ(format(oslo, 16), "32VNM9786838142681510");
    EXPECT_EQ(format(oslo, 14), "32VNM97868384268151");
    // Out of range longitudes or latitudes give nothing from the standard
    // form.
    EXPECT_EQ(format({999.5, 0}, 10), "");
    EXPECT_EQ(format({0, 90.000001}, 10), "");
    // A latitude 1e-8 above 90 still formats, as the pole in UPS North; 1e-6 above does not.
    EXPECT_EQ(format({0, 90.00000001}, 10), "ZAH0000000000");
    OmbString text;
    EXPECT_FALSE(OmbCrs::tryFormatMgrs(wgs84(), aa, false, 10, {999.5, 0}, text));
    EXPECT_TRUE(OmbCrs::tryFormatMgrs(wgs84(), aa, false, 10, oslo, text));
    EXPECT_FALSE(OmbCrs::tryFormatMgrs(wgs84(), aa, false, 10, oslo, 61, text));
    // An explicit zone overrides the standard 32, so the text starts with 33V.
    EXPECT_TRUE(OmbCrs::tryFormatMgrs(wgs84(), aa, false, 10, oslo, 33, text));
    EXPECT_EQ(std::string(text).substr(0, 3), "33V");
}

TEST_F(Mgrs, ParsingDesignatorsAndCells) {
    const auto parse = [](const char* text) { return OmbCrs::parseMgrs(wgs84(), aa, OmbString(text)); };
    // A designator alone parses to the middle of its zone and band with z = -2: zone 33 spans 12
    // to 18 E and band V 56 to 64 N.
    EXPECT_EQ(parse("33V"), OmbPoint(15, 60, -2));
    // In band X zone 31 spans 0 to 9 E, middle 4.5, and zone 37 spans 33 to 42, middle 37.5.
    EXPECT_EQ(parse("31X"), OmbPoint(4.5, 78, -2));
    EXPECT_EQ(parse("37X"), OmbPoint(37.5, 78, -2));
    // Around Norway zone 31 is cut to 0 to 3 E and zone 32 widened to 3 to 12 E.
    EXPECT_EQ(parse("31V"), OmbPoint(1.5, 60, -2));
    EXPECT_EQ(parse("32V"), OmbPoint(7.5, 60, -2));
    EXPECT_EQ(parse("4Q"), OmbPoint(-159, 20, -2));
    // UPS letter A gives the middle of -180 to 0 and of -90 to -80.
    EXPECT_EQ(parse("A"), OmbPoint(-90, -85, -2));
    // The trailing blank is ignored.
    EXPECT_EQ(parse("Z "), OmbPoint(90, 87, -2));
    // Ten digits: the centre of the metre cell.
    const OmbCrs& utm33 = *OmbCrs::wgs84Utm(33, OmbUTMHemisphere::North);
    // Half a metre on each axis is the centre of the metre cell; unproject turns it into long/lat
    // for comparison.
    OmbPoint expected(400000.5, 6450000.5);
    utm33.unproject(expected);
    const OmbPoint cell = parse("33VVE0000050000");
    EXPECT_NEAR(cell.x, expected.x, 1e-10);
    EXPECT_NEAR(cell.y, expected.y, 1e-10);
    EXPECT_EQ(cell.z, 10);
    // Groups split by blanks, or one group split in the middle.
    EXPECT_EQ(parse("33V VE\t00000 50000"), cell);
    EXPECT_EQ(parse("33VVE 0000050000 "), cell);
    // The band picks the 2000 km repetition of the row letters.
    OmbPoint v = parse("33VVE"), t = parse("33TVE");
    utm33.project(v);
    utm33.project(t);
    EXPECT_NEAR(v.y - t.y, 2000000, 1e-6);
    EXPECT_NEAR(v.y, 6450000, 1e-6);
    OmbPoint point;
    // Three digits cannot be split evenly between the axes, so parsing fails; two give one per
    // axis and z = 2.
    EXPECT_FALSE(OmbCrs::tryParseMgrs(wgs84(), aa, OmbString("33VVE123"), point));
    EXPECT_TRUE(OmbCrs::tryParseMgrs(wgs84(), aa, OmbString("33VVE12"), point));
    EXPECT_EQ(point.z, 2);
}

TEST_F(Mgrs, OldLetteringOnBesselAndClarkeEllipsoids) {
    const OmbPoint p(-90, 35);
    const std::string wrongDatum =
        "The geodetic datum was Wgs84 with ellipsoid Wgs84, but the lettering scheme was MgrsOld, which may be used "
        "only if the ellipsoid is Bessel 1841, Bessel Namibia, Clarke 1866 or Clarke 1880.";
    // Both directions refuse the old scheme on WGS 84 and list the ellipsoids that take it.
    EXPECT_EQ(errorOf([&] { OmbCrs::formatMgrs(wgs84(), al, false, 10, p); }), "Crs.FormatMgrs(). " + wrongDatum);
    EXPECT_EQ(errorOf([] { OmbCrs::parseMgrs(wgs84(), al, OmbString("16SBC")); }), "Crs.ParseMgrs(). " + wrongDatum);
    // Bessel and Clarke ellipsoids take it, others do not.
    const auto onEllipsoid = [&](const OmbRef<OmbEllipsoid>& e) {
        OmbString text;
        const OmbRef<OmbGeodeticDatum> datum(new OmbGeodeticDatum(e, OmbPrimeMeridian::greenwich(), {}));
        return OmbCrs::tryFormatMgrs(datum, al, false, 10, p, text);
    };
    EXPECT_TRUE(onEllipsoid(OmbEllipsoid::bessel1841()));
    EXPECT_TRUE(onEllipsoid(OmbEllipsoid::besselNamibia()));
    EXPECT_TRUE(onEllipsoid(OmbEllipsoid::clarke1880()));
    // The check goes by the ellipsoid's parameters: these values near Clarke 1866 pass, while the
    // slightly different ones below fail.
    EXPECT_TRUE(onEllipsoid(OmbRef<OmbEllipsoid>(new OmbEllipsoid(6378206.409, 294.9787))));  // Clarke 1866, nearly
    EXPECT_FALSE(onEllipsoid(OmbRef<OmbEllipsoid>(new OmbEllipsoid(6378206.42, 294.9786982))));
    EXPECT_FALSE(onEllipsoid(OmbEllipsoid::airy1830()));
    // Rows move ten letters; columns and digits stay.
    const OmbRef<OmbGeodeticDatum> nad27 = clarke1866();
    // At -90, 35 the zone is 16 and the band S, so character 3 is the column letter and character
    // 4 the row letter.
    const std::string aaText(OmbCrs::formatMgrs(nad27, aa, false, 10, p));
    const std::string alText(OmbCrs::formatMgrs(nad27, al, false, 10, p));
    const std::string rows = "ABCDEFGHJKLMNPQRSTUV";
    EXPECT_EQ(rows.find(alText[4]), (rows.find(aaText[4]) + 10) % 20) << aaText << " " << alText;
    EXPECT_EQ(aaText.substr(0, 4) + aaText.substr(5), alText.substr(0, 4) + alText.substr(5));
    // Parsing the old-scheme text on the same datum recovers the point to 1e-5 degrees.
    const OmbPoint back = OmbCrs::parseMgrs(nad27, al, OmbString(alText));
    EXPECT_NEAR(back.x, p.x, 1e-5);
    EXPECT_NEAR(back.y, p.y, 1e-5);
    // Read in the wrong scheme the square lies outside its band.
    EXPECT_EQ(errorOf([&] { OmbCrs::parseMgrs(nad27, aa, OmbString(alText.substr(0, 5))); }),
              "Crs.ParseMgrs(). In MGRS reference \"" + alText.substr(0, 5) + "\", the 100 km square id was \"" +
                  alText.substr(3, 2) +
                  "\", but the UTM grid zone was 16S, which does not contain such a square in the MgrsNew (AA) "
                  "lettering scheme. Perhaps you should use the MgrsOld (AL) scheme and/or a different datum.");
    // Each scheme rejects the other's square letters for band 16S and suggests the other scheme.
    EXPECT_EQ(errorOf([&] { OmbCrs::parseMgrs(nad27, al, OmbString(aaText.substr(0, 5))); }),
              "Crs.ParseMgrs(). In MGRS reference \"" + aaText.substr(0, 5) + "\", the 100 km square id was \"" +
                  aaText.substr(3, 2) +
                  "\", but the UTM grid zone was 16S, which does not contain such a square in the MgrsOld (AL) "
                  "lettering scheme. Perhaps you should use the MgrsNew (AA) scheme and/or a different datum.");
}

TEST_F(Mgrs, ParseErrors) {
    // Builds the common start of messages that quote the reference.
    const auto in = [](const char* text) {
        return "Crs.ParseMgrs(). In MGRS reference \"" + std::string(text) + "\", ";
    };
    EXPECT_EQ(parseError(""), "Crs.ParseMgrs(). The MGRS reference was an empty string.");
    EXPECT_EQ(parseError("3"), "Crs.ParseMgrs(). The MGRS reference \"3\" was too short.");
    EXPECT_EQ(parseError("33"), "Crs.ParseMgrs(). The MGRS reference \"33\" was too short.");
    // Zones outside 1 to 60, here 61 and 0, are named in the message.
    EXPECT_EQ(parseError("61V"), "Crs.ParseMgrs(). Illegal zone 61 in MGRS reference \"61V\"; must be 1 to 60.");
    EXPECT_EQ(parseError("0V"), "Crs.ParseMgrs(). Illegal zone 0 in MGRS reference \"0V\"; must be 1 to 60.");
    EXPECT_EQ(parseError("33VU"), in("33VU") +
                                      "the grid zone designator \"33V\" should be followed by either nothing or a "
                                      "two-letter id for a 100 km square.");
    EXPECT_EQ(parseError("C33"), in("C33") +
                                     "the first character must be either a digit (for UTM), or an uppercase A, B, Y "
                                     "or Z (for UPS).");
    EXPECT_EQ(parseError("3v"), in("3v") +
                                    "since the first character was a digit, the second character must be either a "
                                    "digit (for a two-digit UTM zone) or else an uppercase latitude band letter C - X "
                                    "except I and O (for a one-digit UTM zone).");
    EXPECT_EQ(parseError("33Y"), in("33Y") +
                                     "the latitude band letter was \"Y\", but must be in the range C to X (except I "
                                     "and O) since the string started with a UTM zone number. (A, B, Y, Z are "
                                     "reserved for UPS.)");
    EXPECT_EQ(parseError("33I"), in("33I") +
                                     "the latitude band letter was \"I\", but must be in the range C to X (except I "
                                     "and O) since the string started with a UTM zone number. (A, B, Y, Z are "
                                     "reserved for UPS.)");
    EXPECT_EQ(parseError("33VOE"),
              in("33VOE") + "the column letter was \"O\", but must be a capital letter A - Z (except I and O).");
    // Letters beyond ASCII are named whole.
    EXPECT_EQ(parseError("33VØE"),
              in("33VØE") + "the column letter was \"Ø\", but must be a capital letter A - Z (except I and O).");
    EXPECT_EQ(parseError("33VUi"),
              in("33VUi") + "the row letter was \"i\", but must be a capital letter A - Z (except I and O).");
    // Column letters come in sets of eight by zone: 31 uses A to H, 32 J to R, 33 S to Z.
    EXPECT_EQ(parseError("33VAE"), in("33VAE") +
                                       "the column letter was \"A\", but the UTM zone was 33, which uses only the "
                                       "column letters S,T,U,V,W,X,Y,Z.");
    EXPECT_EQ(parseError("31UST"), in("31UST") +
                                       "the column letter was \"S\", but the UTM zone was 31, which uses only the "
                                       "column letters A,B,C,D,E,F,G,H.");
    EXPECT_EQ(parseError("32VAM"), in("32VAM") +
                                       "the column letter was \"A\", but the UTM zone was 32, which uses only the "
                                       "column letters J,K,L,M,N,P,Q,R.");
    EXPECT_EQ(parseError("33VUW"), in("33VUW") +
                                       "the row letter was \"W\", but UTM zone 33 was specified, and MGRS for UTM uses "
                                       "only the row letters A to V excluding I and O.");
    EXPECT_EQ(parseError("33VUA"), in("33VUA") +
                                       "the 100 km square id was \"UA\", but the UTM grid zone was 33V, which does not "
                                       "contain such a square in the MgrsNew (AA) lettering scheme. Perhaps you should "
                                       "use the MgrsOld (AL) scheme and/or a different datum.");
    // Each UPS zone A, B, Y and Z has its own column letters, listed in its message.
    EXPECT_EQ(parseError("AAA"), in("AAA") +
                                     "the column letter was \"A\", but the UPS grid zone was A, which uses only the "
                                     "column letters J,K,L,P,Q,R,S,T,U,X,Y,Z.");
    EXPECT_EQ(parseError("BMA"), in("BMA") +
                                     "the column letter was \"M\", but the UPS grid zone was B, which uses only the "
                                     "column letters A,B,C,F,G,H,J,K,L,P,Q,R.");
    EXPECT_EQ(parseError("YAA"), in("YAA") +
                                     "the column letter was \"A\", but the UPS grid zone was Y, which uses only the "
                                     "column letters R,S,T,U,X,Y,Z.");
    EXPECT_EQ(parseError("ZRA"), in("ZRA") +
                                     "the column letter was \"R\", but the UPS grid zone was Z, which uses only the "
                                     "column letters A,B,C,F,G,H,J.");
    EXPECT_EQ(parseError("ZAQ"), in("ZAQ") +
                                     "the row letter was \"Q\", but the UPS grid zone was Z, which uses only the row "
                                     "letters A to P excluding I and O.");
    // Positions count from 1: the eighth character of "33VUE12a4" is the a.
    EXPECT_EQ(parseError("33VUE12a4"), in("33VUE12a4") +
                                           "the 8th character was \"a\", but should have been a digit (or space or "
                                           "tab).");
    EXPECT_EQ(parseError("33VUE 1 2 3"),
              in("33VUE 1 2 3") + "the numeric location \"1 2 3\" consists of too many separated digit groups.");
    // Separated easting and northing groups must have equal length; a single group is split in
    // half instead.
    EXPECT_EQ(parseError("33VUE 12 345"), in("33VUE 12 345") +
                                              "the local easting \"12\" and the local northing \"345\" are separated "
                                              "by whitespace, but they do not have the same number of digits.");
    // Odd counts, and counts over 16, fail; the message allows 12 to 16 only as USNG.
    EXPECT_EQ(parseError("33VUE123"), in("33VUE123") +
                                          "the numerical location \"123\" has 3 digits, but should have been 0, 2, 4, "
                                          "6, 8 or 10 in MGRS (or possibly 12, 14 or 16 in USNG.)");
    EXPECT_EQ(parseError("33VUE123456789012345678"), in("33VUE123456789012345678") +
                                                         "the numerical location \"123456789012345678\" has 18 "
                                                         "digits, but should have been 0, 2, 4, 6, 8 or 10 in MGRS (or "
                                                         "possibly 12, 14 or 16 in USNG.)");
}

TEST_F(Mgrs, FormatErrors) {
    // Zone 31's meridian is 3 E; 20 E lies 17 degrees away, beyond the 400 km a chosen zone may
    // reach.
    EXPECT_EQ(formatError({20, 60}, 31),
              "Crs.FormatMgrs(). Failed to format (20, 60) as MGRS with user-selected UTM zone 31: the point is more "
              "than 400 km from the zone's central meridian 3°E.");
    EXPECT_EQ(formatError({-60, 10}, 17),
              "Crs.FormatMgrs(). Failed to format (-60, 10) as MGRS with user-selected UTM zone 17: the point is more "
              "than 400 km from the zone's central meridian 81°W.");
    // Above the UTM limit the message points to UPS North as zone 90, below it to UPS South as
    // -90.
    EXPECT_EQ(formatError({15, 85.8}, 33),
              "Crs.FormatMgrs(). Failed to format (15, 85.8) as MGRS with user-selected UTM zone 33: the max latitude "
              "for UTM is cirka 85.5°N (UTM northing = 9500 km). Use UPS North instead (zone = 90).");
    EXPECT_EQ(formatError({15, -81.5}, 33),
              "Crs.FormatMgrs(). Failed to format (15, -81.5) as MGRS with user-selected UTM zone 33: the min "
              "latitude for UTM is cirka 81°S (UTM northing = 1000 km). Use UPS South instead (zone = -90).");
    // Only the first 140 characters are compared, a prefix ending inside the northing.
    EXPECT_EQ(formatError({0, 80}, 90).substr(0, 140),
              "Crs.FormatMgrs(). Failed to format (0, 80) as MGRS with user-selected zone 90 meaning UPS North: the "
              "UPS coordinates are (2000000.0, 887048.");
    // Only this part of the UPS South message is checked.
    EXPECT_NE(formatError({0, -70}, -90).find("but both must be in the range 800000 to 3200000 m."), std::string::npos);
    // 1000 fails the range check itself, so the error is a range message, not a formatting one.
    EXPECT_EQ(formatError({1000, 0}, 31),
              "Value \"input longitude = 1000\" is out of range in Crs.FormatMgrs(), should be between -999.5 and "
              "999.5 degrees..");
    EXPECT_EQ(formatError({0, -91}, 31),
              "Value \"input latitude = -91\" is out of range in Crs.FormatMgrs(), should be between -90 and 90 "
              "degrees..");
    EXPECT_EQ(formatError({0, 0}, 61),
              "Value \"user-selected zone = 61\" is out of range in Crs.FormatMgrs(), should be 1 to 60 for a UTM "
              "zone, or 90 for UPS North, or -90 for UPS South.");
    // A chosen zone reaches across the antimeridian and a little beyond
    // band X; the bands stay C to X there.
    EXPECT_EQ(format({-179, 10}, 0).substr(0, 2), "1P");
    EXPECT_EQ(std::string(OmbCrs::formatMgrs(wgs84(), aa, false, -2, {-179.5, 10}, 60)), "60P");
    // A chosen zone keeps band X above 84 and band C below 80 S instead of switching to UPS.
    EXPECT_EQ(std::string(OmbCrs::formatMgrs(wgs84(), aa, false, -2, {15, 85}, 33)), "33X");
    EXPECT_EQ(std::string(OmbCrs::formatMgrs(wgs84(), aa, false, -2, {15, -80.5}, 33)), "33C");
}

// Where GeographicLib answers otherwise, by design: latitude 84 N itself
// still belongs to band X here (UPS starts above it), and a designator
// alone stands for the middle of its band and zone, where GeoConvert
// returns a point of its own choosing.
TEST_F(Mgrs, WhereGeographicLibDiffers) {
    // At exactly 84 N this code stays in UTM band X, while GeoConvert gives a UPS reference.
    EXPECT_EQ(format({10, 84}, 10), "33XVP4172130624");
    EXPECT_EQ(runReferenceTool("GeoConvert -m -p 0", {"84 10"}), std::vector<std::string>{"ZBA1577643401"});
    EXPECT_EQ(OmbCrs::parseMgrs(wgs84(), aa, OmbString("33V")), OmbPoint(15, 60, -2));
    // GeoConvert's point for 33V differs from the band middle, latitude 60, that this code
    // returns.
    EXPECT_EQ(runReferenceTool("GeoConvert -g -p 0", {"33V"}), std::vector<std::string>{"60.43628 15.00000"});
}
