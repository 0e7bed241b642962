// Lines in and out of omb in large blocks, for commands that stream a
// file of points through the library.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The lines of a file descriptor, read a block at a time. A line may be
// longer than a block, and the last one needs no newline; a carriage
// return before the newline is not part of the line.
class InputLines {
public:
    static constexpr std::size_t defaultBlockSize = std::size_t(1) << 20;

    explicit InputLines(int fd, std::size_t blockSize = defaultBlockSize);

    // The next line, valid until the next call; false at the end. A read
    // error raises OmbXIOException.
    bool next(std::string_view& line);
    // The number of the line next() gave last, from 1.
    std::size_t number() const noexcept { return number_; }

private:
    // Reads another block behind what is left; false at the end of input.
    bool fill();

    int fd_;
    std::size_t blockSize_;
    std::string buffer_;
    std::size_t start_ = 0;  // where the unread lines begin in buffer_
    std::size_t end_ = 0;    // where the data read ends in buffer_
    std::size_t number_ = 0;
    bool atEnd_ = false;
};

// Text for a file descriptor, written when a block is full and when
// flushed. A write error raises OmbXIOException.
class OutputBlocks {
public:
    static constexpr std::size_t defaultBlockSize = std::size_t(1) << 20;

    explicit OutputBlocks(int fd, std::size_t blockSize = defaultBlockSize);
    OutputBlocks(const OutputBlocks&) = delete;
    OutputBlocks& operator=(const OutputBlocks&) = delete;

    // Where to append text; call lineDone() after each line.
    std::string& text() noexcept { return text_; }
    void lineDone() {
        if (text_.size() >= blockSize_) flush();
    }
    void flush();

private:
    int fd_;
    std::size_t blockSize_;
    std::string text_;
};
