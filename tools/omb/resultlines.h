// What omb's streaming commands share: one output line for each input
// line, in order, and a message naming each line that fails.
#pragma once

#include "linestream.h"
#include "numbertext.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

// How the streaming commands read and write their lines.
struct StreamOptions {
    NumberFormat xy = NumberFormat::decimals(4);
    NumberFormat z = NumberFormat::decimals(4);
    bool latitudeFirst = false;
    // Text after the coordinates goes to the output after the result.
    bool columns = false;
};

// Blank lines and comments (# first) go through unchanged.
bool passesThrough(std::string_view line);
// The line in quotes for a message, cut after 80 characters.
std::string quoted(std::string_view line);

// The output of a streaming command. A result is appended to text() and
// ended by done(); a line that fails gets a marker, as cs2cs writes "*",
// and a message "omb: line N: why", and makes the exit status 1.
class ResultLines {
public:
    ResultLines(OutputBlocks& out, std::ostream& messages, bool columns)
        : out_(out), messages_(messages), columns_(columns) {}

    std::string& text() noexcept { return out_.text(); }
    // Ends a result, with the line's other columns when they are kept.
    void done(std::string_view rest);
    void failed(std::size_t number, std::string_view marker, std::string_view why, std::string_view rest);
    void passThrough(std::string_view line);
    int status() const noexcept { return failures_ == 0 ? 0 : 1; }

private:
    OutputBlocks& out_;
    std::ostream& messages_;
    bool columns_;
    std::size_t failures_ = 0;
};
