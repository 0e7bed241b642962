/*
 * Handles the lines of the streaming commands: each input line yields one output line through
 * done, failed or passThrough, and failures are counted for the exit status.
 */
#include "resultlines.h"

bool passesThrough(std::string_view line) {
    const std::string_view text = trimmed(line);
    // Leading blanks are ignored, so "  # note" counts as a comment.
    return text.empty() || text.front() == '#';
}

std::string quoted(std::string_view line) {
    constexpr std::size_t shown = 80;
    if (line.size() <= shown) return "'" + std::string(line) + "'";
    // A 100-character line shows its first 80 characters followed by "...' (100 characters)".
    return "'" + std::string(line.substr(0, shown)) + "...' (" + std::to_string(line.size()) + " characters)";
}

void ResultLines::done(std::string_view rest) {
    std::string& text = out_.text();
    if (columns_ && !rest.empty()) {
        text += ' ';
        text += rest;
    }
    text += '\n';
    out_.lineDone();
}

void ResultLines::failed(std::size_t number, std::string_view marker, std::string_view why, std::string_view rest) {
    // The marker plus done keep one output line per input line even when the line fails.
    out_.text() += marker;
    done(rest);
    // Any counted failure makes status() return 1.
    ++failures_;
    std::string message = "omb: line " + std::to_string(number) + ": ";
    message += why;
    message += '\n';
    messages_ << message;
}

void ResultLines::passThrough(std::string_view line) {
    // The line is written untrimmed, exactly as read.
    out_.text() += line;
    out_.text() += '\n';
    out_.lineDone();
}
