// Numbers and points as omb reads and writes them on lines of text.
#pragma once

#include <oecore/linalg/point.h>

#include <string>
#include <string_view>
#include <vector>

// How a coordinate is written: a printf-like %[width][.precision]f, e or g
// (cs2cs's -f), or fixed decimals.
struct NumberFormat {
    char conversion = 'f';
    int width = 0;
    int precision = 4;

    static NumberFormat decimals(int count) { return {'f', 0, count}; }
    // False for anything but %[width][.precision]f|e|g with width and
    // precision below 100.
    static bool parse(std::string_view text, NumberFormat& format);
};

// Appends value as format says; a fixed-decimals value of 1e15 or more in
// size in its shortest exact form instead, since fixed decimals would run
// to hundreds of digits.
void appendNumber(std::string& out, double value, const NumberFormat& format);

// Appends value in its shortest exact form ("0.1", "1e+300").
void appendShortest(std::string& out, double value);

// The next number in text after blanks (spaces, tabs), ending at a blank
// or at the end: a finite decimal or exponent form, with an optional sign.
// On success text starts after the number.
bool readNumber(std::string_view& text, double& value);
// text without leading and trailing blanks.
std::string_view trimmed(std::string_view text);

// A line of coordinates: x and y, a z when a third number follows, then
// whatever else the line holds (rest, trimmed). With latitudeFirst the
// first number is y.
bool readCoordinates(std::string_view line, bool latitudeFirst, OmbPoint& p, std::string_view& rest);

// x and y in xy format, z in z format, blank-separated.
void appendPoint(std::string& out, const OmbPoint& p, const NumberFormat& xy, const NumberFormat& z);

// Numbers as options give them: "a,b,..." with exactly count values.
bool readList(const std::string& text, std::size_t count, std::vector<double>& values);
// "WxH", each 1 to 16384.
bool readSize(const std::string& text, int& width, int& height);
