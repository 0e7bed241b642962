/*
 * Converts configuration text to numbers, booleans and number lists, and converts boxed values
 * back to text. parseWhole drives std::from_chars for both integers and floating point. It accepts
 * leading white space and one leading '+', and rejects any trailing character. parseBool accepts
 * only the exact lower-case words. A number list is doubles separated by commas. Every parser
 * leaves its output unchanged when it returns false.
 */
#include <oecore/config/boxedvalue.h>
#include <oecore/config/classdescription.h>
#include <oecore/config/valueparsers.h>

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

// The text after leading white space; from_chars itself rejects it.
std::string_view skipSpace(const OmbString& text) {
    std::string_view s = text.view();
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    return s;
}

template <class T>
bool parseWhole(const OmbString& text, T& out) {
    std::string_view s = skipSpace(text);
    // from_chars takes no leading "+", which the C library's readers accept.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Trailing characters make end stop short, so "12 " and "1.5x" are rejected.
    if (error != std::errc() || end != s.data() + s.size() || s.empty()) return false;
    out = value;
    return true;
}

}  // namespace

// Values outside the range of long long give result_out_of_range, so the call returns false.
bool parseInt(const OmbString& text, long long& out) { return parseWhole(text, out); }

bool parseFloat(const OmbString& text, float& out) { return parseWhole(text, out); }

bool parseDouble(const OmbString& text, double& out) { return parseWhole(text, out); }

bool parseBool(const OmbString& text, bool& out) {
    if (text == OmbString::literal("true")) {
        out = true;
        return true;
    }
    if (text == OmbString::literal("false")) {
        out = false;
        return true;
    }
    return false;
}

bool parseNumberList(const OmbString& text, std::vector<double>& out) {
    std::vector<double> values;
    std::string_view rest = text.view();
    while (true) {
        const std::size_t comma = rest.find(',');
        double v = 0;
        // For "1.5, 2" the pieces are "1.5" and " 2", whose leading space is skipped, giving {1.5,
        // 2}. "1 ,2" fails on the trailing space. Empty text and "1,,2" fail on an empty piece.
        // "nan" and "inf" parse, but isfinite rejects them.
        if (!parseDouble(OmbString(rest.substr(0, comma)), v) || !std::isfinite(v)) return false;
        values.push_back(v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    out = std::move(values);
    return true;
}

OmbString numberListText(const std::vector<double>& values) {
    std::string text;
    for (const double v : values) {
        // The commas carry no spaces.
        if (!text.empty()) text += ',';
        text += std::string(OmbXmlValueTraits<double>::text(v));
    }
    return OmbString(text);
}

bool boxedValueText(const OmbRefCnt& box, OmbString& out) {
    // to_chars without a format writes decimal for integers and, for doubles, the shortest text
    // that reads back as the same value.
    const auto shortest = [&out](auto value) {
        char buffer[32];
        out = OmbString(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        return true;
    };
    if (const auto* text = dynamic_cast<const OmbBoxedValue<OmbString>*>(&box)) {
        out = text->value();
        return true;
    }
    if (const auto* b = dynamic_cast<const OmbBoxedValue<bool>*>(&box)) {
        out = OmbString::literal(b->value() ? "true" : "false");
        return true;
    }
    if (const auto* i = dynamic_cast<const OmbBoxedValue<long long>*>(&box)) return shortest(i->value());
    if (const auto* d = dynamic_cast<const OmbBoxedValue<double>*>(&box)) return shortest(d->value());
    // Other boxed types, such as the boxed int that enumeration converters produce, give false.
    return false;
}
