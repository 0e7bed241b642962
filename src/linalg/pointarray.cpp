/*
 * Point array with copy-on-write storage: copies share one vector, and own() gives a mutating
 * method a private copy first. Equality is answered by shared storage or by comparing the points.
 * The text form is "x y; x y", with z added when any point has a nonzero z.
 */
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/linalg/pointarray.h>

#include <algorithm>
#include <locale>
#include <sstream>

OmbPointArray::OmbPointArray(std::initializer_list<OmbPoint> points)
    : storage_(std::make_shared<std::vector<OmbPoint>>(points)) {}

OmbPointArray::OmbPointArray(std::size_t size) : storage_(std::make_shared<std::vector<OmbPoint>>(size)) {}

std::vector<OmbPoint>& OmbPointArray::own() {
    // A default array has no storage; the first mutation creates an empty vector.
    if (!storage_)
        storage_ = std::make_shared<std::vector<OmbPoint>>();
    else if (storage_.use_count() > 1)
        storage_ = std::make_shared<std::vector<OmbPoint>>(*storage_);
    return *storage_;
}

void OmbPointArray::insert(std::size_t at, const OmbPoint& p) {
    std::vector<OmbPoint>& points = own();
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), p);
}

void OmbPointArray::erase(std::size_t at) {
    std::vector<OmbPoint>& points = own();
    points.erase(points.begin() + static_cast<std::ptrdiff_t>(at));
}

bool operator==(const OmbPointArray& a, const OmbPointArray& b) {
    // Arrays sharing storage are equal without comparing points.
    return a.sharesStorageWith(b) || std::equal(a.begin(), a.end(), b.begin(), b.end());
}

OmbString OmbPointArray::toText() const {
    // z is written for every point when any z is nonzero, so an array whose z values are all zero
    // prints as 2D.
    const bool withZ = std::any_of(begin(), end(), [](const OmbPoint& p) { return p.z != 0; });
    OmbStringBuilder text;
    for (std::size_t i = 0; i < size(); ++i) {
        const OmbPoint& p = (*this)[i];
        text << (i ? "; " : "") << OmbFormat::real(p.x) << " " << OmbFormat::real(p.y);
        if (withZ) text << " " << OmbFormat::real(p.z);
    }
    return text.str();
}

OmbPointArray OmbPointArray::fromText(const OmbString& text, bool withZ) {
    OmbPointArray points;
    std::istringstream list{std::string(text)};
    for (std::string item; std::getline(list, item, ';');) {
        // Blank items are skipped, so a trailing semicolon or empty input is accepted.
        if (item.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        std::istringstream fields(item);
        // The classic locale makes the decimal separator a period whatever the global locale is.
        fields.imbue(std::locale::classic());
        OmbPoint p;
        bool read = static_cast<bool>(fields >> p.x >> p.y);
        // z is read only when more text follows, so with withZ both "x y" and "x y z" points
        // parse.
        if (read && withZ && !(fields >> std::ws).eof()) read = static_cast<bool>(fields >> p.z);
        std::string rest;
        // Leftover text throws: "1 2 3" read without withZ leaves "3".
        if (!read || (fields >> rest))
            OMB_THROW(Argument, "the point list \"" + text +
                                    (withZ ? "\" (\"x y\" or \"x y z\" points separated by semicolons)"
                                           : "\" (\"x y\" pairs separated by semicolons)"));
        points.push_back(p);
    }
    return points;
}
