/*
 * Reads and writes the numbers and points of omb's text lines. readNumber is the one tokenizer
 * that readCoordinates, readList, the option parsers and the mgrs command build on, and
 * appendNumber and appendPoint write values back under a NumberFormat parsed from -f or made by
 * decimals(). readNumber and readSmallCount move the string_view past what they consume and leave
 * it untouched on failure, so callers can try a read and fall back.
 */
#include "numbertext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A whole number from 0 to 99 at the front of text, taken off it.
bool readSmallCount(std::string_view& text, int& count) {
    // from_chars also accepts a minus sign, so "-1" is read and then refused by the range check.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || count < 0 || count > 99) return false;
    text.remove_prefix(std::size_t(end - text.data()));
    return true;
}

}  // namespace

bool NumberFormat::parse(std::string_view text, NumberFormat& format) {
    NumberFormat parsed;
    parsed.precision = 6;  // printf's when none is given
    if (text.size() < 2 || text.front() != '%') return false;
    text.remove_prefix(1);
    // Width is read only when a digit follows '%': "%10.3f" gives width 10, precision 3 and
    // conversion 'f', while "%e" keeps width 0 and precision 6.
    if (!text.empty() && text.front() >= '0' && text.front() <= '9' && !readSmallCount(text, parsed.width))
        return false;
    if (!text.empty() && text.front() == '.') {
        text.remove_prefix(1);
        if (!readSmallCount(text, parsed.precision)) return false;
    }
    // The conversion must be the last character, so "%fx" and "%.3" fail.
    if (text.size() != 1 || (text[0] != 'f' && text[0] != 'e' && text[0] != 'g')) return false;
    parsed.conversion = text[0];
    format = parsed;
    return true;
}

void appendNumber(std::string& out, double value, const NumberFormat& format) {
    constexpr double fixedLimit = 1e15;
    std::string number;
    // E.g. 1e20 with "%.2f" is written "1e+20" instead of 21 digits and two decimals; infinities
    // still go through to_chars.
    if (format.conversion == 'f' && std::fabs(value) >= fixedLimit && std::isfinite(value)) {
        appendShortest(number, value);
    } else {
        // Fixed output below 1e15 with at most 99 decimals, or scientific and general output with
        // at most 99 digits, stays well under 160 characters.
        char text[160];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, value,
                                                           format.conversion == 'f'   ? std::chars_format::fixed
                                                           : format.conversion == 'e' ? std::chars_format::scientific
                                                                                      : std::chars_format::general,
                                                           format.precision);
        number.assign(text, written.ptr);
    }
    // Width pads on the left: width 8 and "1.5000" give two spaces first, and longer numbers are
    // never cut.
    if (number.size() < std::size_t(format.width)) out.append(std::size_t(format.width) - number.size(), ' ');
    out += number;
}

void appendShortest(std::string& out, double value) {
    char text[32];
    // The shortest round-trip form of a double is at most 24 characters, so 32 is enough.
    out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool readNumber(std::string_view& text, double& value) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    // from_chars takes no "+", which other tools write.
    if (at + 1 < text.size() && text[at] == '+' && text[at + 1] != '-') ++at;
    const char* end = text.data() + text.size();
    double parsed;
    const auto [stop, error] = std::from_chars(text.data() + at, end, parsed);
    // The number must end at a blank or at the end of text, so "12abc" fails, and "inf" or "nan",
    // which from_chars accepts, are refused as not finite.
    if (error != std::errc() || !std::isfinite(parsed) || (stop != end && !isBlank(*stop))) return false;
    value = parsed;
    // text now starts at the blank after the number, if there is one, which the next readNumber
    // skips.
    text.remove_prefix(std::size_t(stop - text.data()));
    return true;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool readCoordinates(std::string_view line, bool latitudeFirst, OmbPoint& p, std::string_view& rest) {
    p = OmbPoint();
    if (!readNumber(line, p.x) || !readNumber(line, p.y)) return false;
    if (latitudeFirst) std::swap(p.x, p.y);
    std::string_view afterZ = line;
    // The z read is tried on a copy, so a third field that is not a number stays in rest: "10 20
    // abc" gives z 0 and rest "abc", while "10 20 5 x" gives z 5 and rest "x".
    if (readNumber(afterZ, p.z)) line = afterZ;
    rest = trimmed(line);
    return true;
}

void appendPoint(std::string& out, const OmbPoint& p, const NumberFormat& xy, const NumberFormat& z) {
    appendNumber(out, p.x, xy);
    out += ' ';
    appendNumber(out, p.y, xy);
    out += ' ';
    appendNumber(out, p.z, z);
}

bool readList(const std::string& text, std::size_t count, std::vector<double>& values) {
    values.clear();
    std::string_view rest = text;
    while (values.size() < count) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        double value;
        // Each comma-separated item must hold one number with nothing but blanks around it.
        if (!readNumber(item, value) || !trimmed(item).empty()) return false;
        values.push_back(value);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Fewer values than count fail: "1,2" with count 4 stops at the last item holding two values.
    return values.size() == count && rest.find(',') == std::string_view::npos;
}

bool readSize(const std::string& text, int& width, int& height) {
    char x = 0, rest = 0;
    // Exactly three conversions mean nothing follows the height: "800x600" passes, while
    // "800x600px" converts four and fails.
    return std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) == 3 && (x == 'x' || x == 'X') &&
           width >= 1 && height >= 1 && width <= 16384 && height <= 16384;
}
