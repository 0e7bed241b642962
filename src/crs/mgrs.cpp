// Military Grid Reference System references: UTM zones with 8-degree
// latitude bands, the UPS caps, 100 km square letters in the AA or AL
// scheme, and numerical locations of up to eight digits per axis.
//
// UTM squares are worked out on the northern projection of the zone for
// both hemispheres (northings negative in the south), which keeps the row
// letters one sequence across the equator. Both directions truncate: a
// reference names the cell its point lies in, and parsing returns the
// cell's centre.
#include <oecore/core/exception.h>
#include <oecore/crs/crs.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double squareSize = 100000;
// The letters of bands, columns and rows: no I, no O.
constexpr std::string_view alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::string_view utmRows = "ABCDEFGHJKLMNPQRSTUV";
// UTM column letters by zone mod 3, from easting 100 km.
constexpr std::array<std::string_view, 3> utmColumns = {"STUVWXYZ", "ABCDEFGH", "JKLMNPQR"};
constexpr int bandX = 21;

// A UPS half cap: its letter, column letters and the 100 km column and row
// where its letters start.
struct UpsZone {
    char letter;
    std::string_view columns;
    int firstColumn;
    std::string_view rows;
    int firstRow;
};
constexpr std::string_view upsSouthRows = alphabet;
constexpr std::string_view upsNorthRows = "ABCDEFGHJKLMNP";
constexpr std::array<UpsZone, 4> upsZones = {{{'A', "JKLPQRSTUXYZ", 8, upsSouthRows, 8},
                                              {'B', "ABCFGHJKLPQR", 20, upsSouthRows, 8},
                                              {'Y', "RSTUXYZ", 13, upsNorthRows, 13},
                                              {'Z', "ABCFGHJ", 20, upsNorthRows, 13}}};

const UpsZone& upsZone(char letter) {
    return *std::find_if(upsZones.begin(), upsZones.end(), [letter](const UpsZone& z) { return z.letter == letter; });
}

int indexIn(std::string_view letters, char c) {
    const std::size_t at = letters.find(c);
    return at == std::string_view::npos ? -1 : int(at);
}

OmbString number(double value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return OmbString(std::string(text, end));
}

OmbString pointText(double lon, double lat) { return "(" + number(lon) + ", " + number(lat) + ")"; }

// Longitude into [-180, 180).
double wrapLongitude(double lon) {
    const double wrapped = std::fmod(lon + 180, 360);
    return (wrapped < 0 ? wrapped + 360 : wrapped) - 180;
}

// MgrsOld only where its letters were defined: Bessel and Clarke ellipsoids.
void checkScheme(const OmbGeodeticDatum& datum, OmbMgrsLetteringScheme scheme, bool parsing) {
    if (scheme != OmbMgrsLetteringScheme::MgrsOld) return;
    const OmbEllipsoid& e = *datum.ellipsoid();
    for (const OmbRef<OmbEllipsoid>& known : {OmbEllipsoid::bessel1841(), OmbEllipsoid::besselNamibia(),
                                              OmbEllipsoid::clarke1866(), OmbEllipsoid::clarke1880()})
        if (std::fabs(e.equatorialRadius() - known->equatorialRadius()) <= 0.01 &&
            std::fabs(e.inverseFlattening() - known->inverseFlattening()) <= 0.00014)
            return;
    if (parsing) OMB_THROW(MgrsParseOldSchemeWithInappropriateEllipsoid, datum.name(), e.name());
    OMB_THROW(MgrsFormatOldSchemeWithInappropriateEllipsoid, datum.name(), e.name());
}

const OmbGeodeticDatum& checkedDatum(const OmbRef<OmbGeodeticDatum>& datum) {
    if (!datum) OMB_THROW(NullValue, OmbString("datum"));
    return *datum;
}

// The zone's northern UTM system, or a UPS system, on the datum.
OmbRef<OmbCrs> utmOn(const OmbRef<OmbGeodeticDatum>& datum, int zone) {
    if (datum->isWgs84Equivalent()) return OmbCrs::wgs84Utm(zone, OmbUTMHemisphere::North);
    return OmbRef<OmbCrs>(new OmbCrs(OmbProjection::utm(zone, OmbUTMHemisphere::North), datum));
}
OmbRef<OmbCrs> upsOn(const OmbRef<OmbGeodeticDatum>& datum, bool north) {
    if (datum->isWgs84Equivalent()) return north ? OmbCrs::wgs84UpsNorth() : OmbCrs::wgs84UpsSouth();
    return OmbRef<OmbCrs>(new OmbCrs(north ? OmbProjection::upsNorth() : OmbProjection::upsSouth(), datum));
}

// Where a point falls: designator, square letters and the position inside
// the square in metres.
struct GridPosition {
    std::string designator;
    char column = 0, row = 0;
    double east = 0, north = 0;
};

// A coordinate inside [low, high]: edges within 0.1 mm count, and the high
// edge belongs to the last square.
bool inRange(double& v, double low, double high) {
    constexpr double slack = 0.0001;
    if (!(v >= low - slack && v <= high + slack)) return false;
    v = std::clamp(v, low, std::nextafter(high, low));
    return true;
}

double below(double v) { return v - std::floor(v / squareSize) * squareSize; }

char bandLetter(double lat) {
    if (lat >= 72) return alphabet[bandX];
    return alphabet[std::clamp(int(std::floor((lat + 80) / 8)) + 2, 2, bandX - 1)];
}

OmbString meridianText(int zone) {
    const int meridian = 6 * zone - 183;
    return OmbString(std::to_string(std::abs(meridian)) + (meridian < 0 ? "°W" : "°E"));
}

GridPosition utmPosition(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, double lon, double lat,
                         int zone) {
    // Measured from the zone's meridian, so zones by the antimeridian see
    // their neighbours across it.
    const double meridian = 6 * zone - 183;
    OmbPoint p(meridian + wrapLongitude(lon - meridian), lat);
    utmOn(datum, zone)->project(p);
    if (!inRange(p.x, squareSize, 9 * squareSize))
        OMB_THROW(MgrsFormattingPointTooFarFromUserSelectedZone, pointText(lon, lat), OmbString(std::to_string(zone)),
                  meridianText(zone));
    if (!(p.y <= 9500000.0001))
        OMB_THROW(MgrsFormattingPointTooFarNorthOfUserSelectedZone, pointText(lon, lat),
                  OmbString(std::to_string(zone)), OmbString("85.5°N"));
    if (!(p.y >= -9000000.0001))
        OMB_THROW(MgrsFormattingPointTooFarSouthOfUserSelectedZone, pointText(lon, lat),
                  OmbString(std::to_string(zone)), OmbString("81°S"));
    GridPosition at;
    at.designator = std::to_string(zone) + bandLetter(lat);
    at.column = utmColumns[zone % 3][int(std::floor(p.x / squareSize)) - 1];
    const int shift = (scheme == OmbMgrsLetteringScheme::MgrsOld ? 10 : 0) + (zone % 2 == 0 ? 5 : 0);
    at.row = utmRows[(int(std::floor((p.y + 12000000) / squareSize)) + shift) % 20];
    at.east = below(p.x);
    at.north = below(p.y);
    return at;
}

GridPosition upsPosition(const OmbRef<OmbGeodeticDatum>& datum, double lon, double lat, bool north) {
    OmbPoint p(lon, lat);
    upsOn(datum, north)->project(p);
    const double low = north ? 1300000 : 800000, high = north ? 2700000 : 3200000;
    if (!inRange(p.x, low, high) || !inRange(p.y, low, high)) {
        char coordinates[64];
        std::snprintf(coordinates, sizeof coordinates, "(%.1f, %.1f)", p.x, p.y);
        if (north)
            OMB_THROW(MgrsFormattingPointTooFarFromUserSelectedUpsNorth, pointText(lon, lat), OmbString(coordinates));
        OMB_THROW(MgrsFormattingPointTooFarFromUserSelectedUpsSouth, pointText(lon, lat), OmbString(coordinates));
    }
    // West longitudes lie left of the grid's middle: the A or Y half.
    const UpsZone& zone = upsZones[(north ? 2 : 0) + (p.x >= 2000000 ? 1 : 0)];
    GridPosition at;
    at.designator = std::string(1, zone.letter);
    at.column = zone.columns[int(std::floor(p.x / squareSize)) - zone.firstColumn];
    at.row = zone.rows[int(std::floor(p.y / squareSize)) - zone.firstRow];
    at.east = below(p.x);
    at.north = below(p.y);
    return at;
}

// One axis of the numerical location: k digits of the metres inside the
// square, truncated.
std::string locationDigits(double metres, int k) {
    const double scaled =
        k <= 5 ? std::floor(metres / std::pow(10.0, 5 - k)) : std::floor(metres * std::pow(10.0, k - 5));
    char text[24];
    std::snprintf(text, sizeof text, "%0*lld", k, static_cast<long long>(scaled));
    return text;
}

std::string formatPosition(const GridPosition& at, bool useSpaces, int digits) {
    std::string text = at.designator;
    if (digits == -2) return text;
    if (useSpaces) text += ' ';
    text += at.column;
    text += at.row;
    const int k = digits == 0 ? 0 : (digits >= 2 && digits <= 16 && digits % 2 == 0 ? digits / 2 : 5);
    if (k == 0) return text;
    const std::string separator = useSpaces ? " " : "";
    return text + separator + locationDigits(at.east, k) + separator + locationDigits(at.north, k);
}

bool lonInRange(double lon) { return lon > -999.5 && lon < 999.5; }
bool latInRange(double lat) { return lat > -90.0000001 && lat < 90.0000001; }

// --- parsing -------------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A reference taken apart as far as its text goes; the raw text stays for
// the messages.
struct Reference {
    const OmbString& raw;
    std::string text;  // without trailing blanks
    int zone = 0;      // 0 for UPS
    char band = 0;
    std::size_t designatorLength = 0;

    OmbString designator() const { return OmbString(text.substr(0, designatorLength)); }
    OmbString letter(char c) const { return OmbString(std::string(1, c)); }
    // The whole character (UTF-8) that starts at byte i, for messages.
    OmbString characterAt(std::size_t i) const {
        std::size_t end = i + 1;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        return OmbString(text.substr(i, end - i));
    }
    OmbString zoneText() const { return OmbString(std::to_string(zone)); }
};

void readDesignator(Reference& r) {
    const std::string& s = r.text;
    const char first = s[0];
    if (first == 'A' || first == 'B' || first == 'Y' || first == 'Z') {
        r.band = first;
        r.designatorLength = 1;
        return;
    }
    if (!isDigit(first)) OMB_THROW(MgrsIllegalFirstCharacter, r.raw);
    if (s.size() == 1) OMB_THROW(MgrsTooShort, r.raw);
    if (isDigit(s[1])) {
        r.zone = (first - '0') * 10 + (s[1] - '0');
        r.designatorLength = 3;
    } else if (s[1] >= 'A' && s[1] <= 'Z') {
        r.zone = first - '0';
        r.designatorLength = 2;
    } else {
        OMB_THROW(MgrsIllegalSecondCharacter, r.raw);
    }
    if (r.zone < 1 || r.zone > 60) OMB_THROW(MgrsIllegalZone, r.zoneText(), r.raw);
    if (s.size() < r.designatorLength) OMB_THROW(MgrsTooShort, r.raw);
    r.band = s[r.designatorLength - 1];
    const int band = indexIn(alphabet, r.band);
    if (band < 2 || band > bandX)
        OMB_THROW(MgrsIllegalLatitudeBandLetterUtm, r.raw, r.characterAt(r.designatorLength - 1));
}

// A point inside the grid zone, for a designator alone.
OmbPoint representative(const Reference& r) {
    if (r.zone == 0) {
        const double lon = r.band == 'A' || r.band == 'Y' ? -90 : 90;
        return {lon, r.band == 'A' || r.band == 'B' ? -85.0 : 87.0, -2};
    }
    double lon = 6 * r.zone - 183, lat = 8 * indexIn(alphabet, r.band) - 92;
    if (r.band == 'X') {
        lat = 78;
        if (r.zone == 31) lon = 4.5;
        if (r.zone == 37) lon = 37.5;
    } else if (r.band == 'V') {
        if (r.zone == 31) lon = 1.5;
        if (r.zone == 32) lon = 7.5;
    }
    return {lon, lat, -2};
}

// The numerical location after the square id: the position of the
// addressed cell's centre inside the square, and the number of digits.
struct Location {
    double east = 0, north = 0;
    int digits = 0;
};

Location readLocation(const Reference& r, std::size_t from) {
    struct Group {
        std::size_t start, length;
    };
    std::vector<Group> groups;
    for (std::size_t i = from; i < r.text.size();) {
        if (isBlank(r.text[i])) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < r.text.size() && !isBlank(r.text[i])) ++i;
        groups.push_back({start, i - start});
    }
    const auto groupText = [&](const Group& g) { return OmbString(r.text.substr(g.start, g.length)); };
    const OmbString whole = groups.empty()
                                ? OmbString()
                                : OmbString(r.text.substr(groups.front().start, r.text.size() - groups.front().start));
    if (groups.size() > 2) OMB_THROW(MgrsTooManySeparatedDigitGroups, r.raw, whole);
    if (groups.size() == 2 && groups[0].length != groups[1].length)
        OMB_THROW(MgrsLocalEastingAndNorthingOfUnequalLength, r.raw, groupText(groups[0]), groupText(groups[1]));
    std::string digits;
    for (const Group& g : groups)
        for (std::size_t i = g.start; i < g.start + g.length; ++i) {
            if (!isDigit(r.text[i]))
                OMB_THROW(MgrsNonDigitInNumericalLocation, r.raw, OmbString(std::to_string(i + 1)), r.characterAt(i));
            digits += r.text[i];
        }
    if (digits.size() % 2 != 0 || digits.size() > 16)
        OMB_THROW(MgrsWrongNumberOfDigitsInNumericalLocation, r.raw, whole, OmbString(std::to_string(digits.size())));
    Location at;
    at.digits = int(digits.size());
    const int k = at.digits / 2;
    const double cell = std::pow(10.0, 5 - k);
    const double east = k ? std::stod(digits.substr(0, k)) : 0, north = k ? std::stod(digits.substr(k)) : 0;
    at.east = (east + 0.5) * cell;
    at.north = (north + 0.5) * cell;
    return at;
}

// The latitudes a UTM square spans. Along a grid line of constant
// northing, latitude is farthest from the equator at the central meridian
// and comes nearer it on both sides, so the extremes lie at corners: the
// lowest on the south edge, the highest on the north edge, nearer the
// meridian or farther from it by hemisphere. Squares never straddle the
// central meridian (500 km) or the equator.
std::pair<double, double> latitudesOf(const OmbCrs& utm, double east, double north) {
    const bool westOfMeridian = east + squareSize <= 500000;
    const double near = westOfMeridian ? east + squareSize : east, far = westOfMeridian ? east : east + squareSize;
    const bool northern = north >= 0;
    OmbPoint south(northern ? far : near, north), top(northern ? near : far, north + squareSize);
    utm.unproject(south);
    utm.unproject(top);
    return {south.y, top.y};
}

OmbPoint parseUtm(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, const Reference& r, char column,
                  char row, const Location& at) {
    const int set = r.zone % 3;
    const int columnIndex = indexIn(utmColumns[set], column);
    if (columnIndex < 0) {
        if (set == 0) OMB_THROW(MgrsIllegalUtmColumnLetter0, r.raw, r.letter(column), r.zoneText());
        if (set == 1) OMB_THROW(MgrsIllegalUtmColumnLetter1, r.raw, r.letter(column), r.zoneText());
        OMB_THROW(MgrsIllegalUtmColumnLetter2, r.raw, r.letter(column), r.zoneText());
    }
    const int rowIndex = indexIn(utmRows, row);
    if (rowIndex < 0) OMB_THROW(MgrsIllegalUtmRowLetter, r.raw, r.letter(row), r.zoneText());
    // Rows repeat every 2000 km; the band says which repetition is meant.
    // A band is at most 1,330 km high, so only the repetition nearest its
    // middle (placed by a degree of meridian, about 111 km) can reach into
    // it, and that one must.
    const int shift = (scheme == OmbMgrsLetteringScheme::MgrsOld ? 10 : 0) + (r.zone % 2 == 0 ? 5 : 0);
    const int cycleRow = (rowIndex - shift + 40) % 20;
    const double east = (columnIndex + 1) * squareSize;
    const double bandSouth = -80 + 8.0 * (indexIn(alphabet, r.band) - 2);
    const double bandNorth = r.band == 'X' ? 84 : bandSouth + 8;
    const double middleRow = (bandSouth + bandNorth) / 2 * 111000 / squareSize;
    const double north = (cycleRow + 20 * std::round((middleRow - cycleRow - 0.5) / 20)) * squareSize;
    const OmbRef<OmbCrs> utm = utmOn(datum, r.zone);
    const auto [low, high] = latitudesOf(*utm, east, north);
    if (low < bandNorth && high > bandSouth) {
        OmbPoint p(east + at.east, north + at.north);
        utm->unproject(p);
        return {p.x, p.y, double(at.digits)};
    }
    const OmbString square(std::string{column, row});
    if (scheme == OmbMgrsLetteringScheme::MgrsOld) OMB_THROW(MgrsIllegalUtmSquareIdOld, r.raw, square, r.designator());
    OMB_THROW(MgrsIllegalUtmSquareIdNew, r.raw, square, r.designator());
}

OmbPoint parseUps(const OmbRef<OmbGeodeticDatum>& datum, const Reference& r, char column, char row,
                  const Location& at) {
    const UpsZone& zone = upsZone(r.band);
    const int columnIndex = indexIn(zone.columns, column);
    if (columnIndex < 0) {
        switch (zone.letter) {
            case 'A': OMB_THROW(MgrsIllegalColumnLetterInUpsA, r.raw, r.letter(column));
            case 'B': OMB_THROW(MgrsIllegalColumnLetterInUpsB, r.raw, r.letter(column));
            case 'Y': OMB_THROW(MgrsIllegalColumnLetterInUpsY, r.raw, r.letter(column));
            default: OMB_THROW(MgrsIllegalColumnLetterInUpsZ, r.raw, r.letter(column));
        }
    }
    const bool north = zone.letter == 'Y' || zone.letter == 'Z';
    const int rowIndex = indexIn(zone.rows, row);
    // South rows use the whole alphabet, which the row letter is already in.
    if (rowIndex < 0) OMB_THROW(MgrsIllegalRowLetterInUpsNorth, r.raw, r.letter(row), r.letter(zone.letter));
    OmbPoint p((zone.firstColumn + columnIndex) * squareSize + at.east,
               (zone.firstRow + rowIndex) * squareSize + at.north);
    upsOn(datum, north)->unproject(p);
    return {p.x, p.y, double(at.digits)};
}

}  // namespace

int OmbCrs::standardMgrsZone(const OmbPoint& lola) {
    if (lola.y > 84) return 90;
    if (lola.y < -80) return -90;
    const double lon = wrapLongitude(lola.x);
    if (lola.y >= 72 && lon >= 0 && lon < 42) return lon < 9 ? 31 : lon < 21 ? 33 : lon < 33 ? 35 : 37;
    if (lola.y >= 56 && lola.y < 64 && lon >= 0 && lon < 12) return lon < 3 ? 31 : 32;
    return std::min(int(std::floor((lon + 180) / 6)) + 1, 60);
}

OmbString OmbCrs::formatMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, bool useSpaces,
                             int digits, const OmbPoint& lola) {
    if (!lonInRange(lola.x) || !latInRange(lola.y)) return OmbString();
    return formatMgrs(datum, scheme, useSpaces, digits, lola, standardMgrsZone(lola));
}

OmbString OmbCrs::formatMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, bool useSpaces,
                             int digits, const OmbPoint& lola, int zone) {
    checkScheme(checkedDatum(datum), scheme, false);
    const OmbString context("Crs.FormatMgrs()");
    if (!lonInRange(lola.x))
        OMB_THROW(RangeError, "input longitude = " + number(lola.x), context,
                  OmbString("between -999.5 and 999.5 degrees."));
    if (!latInRange(lola.y))
        OMB_THROW(RangeError, "input latitude = " + number(lola.y), context, OmbString("between -90 and 90 degrees."));
    const double lat = std::clamp(lola.y, -90.0, 90.0), lon = wrapLongitude(lola.x);
    if (zone == 90 || zone == -90)
        return OmbString(formatPosition(upsPosition(datum, lon, lat, zone > 0), useSpaces, digits));
    if (zone < 1 || zone > 60)
        OMB_THROW(RangeError, OmbString("user-selected zone = " + std::to_string(zone)), context,
                  OmbString("1 to 60 for a UTM zone, or 90 for UPS North, or -90 for UPS South"));
    return OmbString(formatPosition(utmPosition(datum, scheme, lon, lat, zone), useSpaces, digits));
}

bool OmbCrs::tryFormatMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, bool useSpaces,
                           int digits, const OmbPoint& lola, OmbString& text) {
    // A point off the globe has no reference: that is a failure here too.
    try {
        text = formatMgrs(datum, scheme, useSpaces, digits, lola);
        return !text.empty();
    } catch (const OmbException&) {
        return false;
    }
}

bool OmbCrs::tryFormatMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, bool useSpaces,
                           int digits, const OmbPoint& lola, int zone, OmbString& text) {
    try {
        text = formatMgrs(datum, scheme, useSpaces, digits, lola, zone);
        return true;
    } catch (const OmbException&) {
        return false;
    }
}

OmbPoint OmbCrs::parseMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme,
                           const OmbString& text) {
    checkScheme(checkedDatum(datum), scheme, true);
    if (text.empty()) OMB_THROW(MgrsEmptyString);
    Reference r{text, std::string(text)};
    r.text.erase(r.text.find_last_not_of(" \t") + 1);
    if (r.text.empty()) OMB_THROW(MgrsIllegalFirstCharacter, text);
    readDesignator(r);
    std::size_t at = r.designatorLength;
    while (at < r.text.size() && isBlank(r.text[at])) ++at;
    if (at == r.text.size()) return representative(r);
    if (at + 1 == r.text.size()) OMB_THROW(MgrsIncomplete100kmSquareId, text, r.designator());
    const char column = r.text[at], row = r.text[at + 1];
    if (indexIn(alphabet, column) < 0) OMB_THROW(MgrsIllegalColumnLetter, text, r.characterAt(at));
    if (indexIn(alphabet, row) < 0) OMB_THROW(MgrsIllegalRowLetter, text, r.characterAt(at + 1));
    const Location location = readLocation(r, at + 2);
    return r.zone ? parseUtm(datum, scheme, r, column, row, location) : parseUps(datum, r, column, row, location);
}

bool OmbCrs::tryParseMgrs(const OmbRef<OmbGeodeticDatum>& datum, OmbMgrsLetteringScheme scheme, const OmbString& text,
                          OmbPoint& lola) {
    try {
        lola = parseMgrs(datum, scheme, text);
        return true;
    } catch (const OmbException&) {
        return false;
    }
}
