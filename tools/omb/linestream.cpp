/*
 * Hands out the lines of a file descriptor as views into one growing string, and gathers output
 * text so it reaches a descriptor in a few large writes. InputLines::next looks for a newline in
 * what is buffered and calls fill only when there is none. fill moves the unfinished line to the
 * front of the buffer, so views from earlier calls no longer hold. OutputBlocks writes only when
 * its callers call lineDone or flush.
 */
#include "linestream.h"

#include <oecore/oecore.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

[[noreturn]] void failed(const char* what) {
    // This uses errno as the failed read or write left it, so it is called straight after that
    // call.
    OMB_THROW(IOException, OmbString(std::string(what) + ": " + std::strerror(errno)));
}

}  // namespace

// A block size of 0 becomes 1, because a read of zero bytes returns 0 and would be taken for the
// end of input.
InputLines::InputLines(int fd, std::size_t blockSize) : fd_(fd), blockSize_(blockSize == 0 ? 1 : blockSize) {}

bool InputLines::fill() {
    if (atEnd_) return false;
    // Keep the unfinished line at the front, then read behind it.
    buffer_.erase(0, start_);
    end_ -= start_;
    start_ = 0;
    // The buffer only grows, so it can be longer than end_; only the bytes from start_ to end_
    // hold data.
    if (buffer_.size() < end_ + blockSize_) buffer_.resize(end_ + blockSize_);
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, blockSize_);
        if (got > 0) {
            end_ += std::size_t(got);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        // A read cut short by a signal is retried; any other error throws.
        if (errno != EINTR) failed("Cannot read the input");
    }
}

bool InputLines::next(std::string_view& line) {
    std::size_t searched = start_;
    const void* newline;
    while (!(newline = std::memchr(buffer_.data() + searched, '\n', end_ - searched))) {
        const std::size_t kept = end_ - start_;
        if (!fill()) break;
        // After fill, start_ is 0 and the kept bytes have already been searched, so with 5 kept
        // bytes the search resumes at offset 5.
        searched = start_ + kept;
    }
    // Without a newline, the rest of the input is the last line.
    std::size_t lineEnd = newline ? std::size_t(static_cast<const char*>(newline) - buffer_.data()) : end_;
    if (!newline && start_ == end_) return false;
    const std::size_t nextStart = newline ? lineEnd + 1 : end_;
    // The lineEnd > start_ test keeps an empty line from looking before its own start.
    if (lineEnd > start_ && buffer_[lineEnd - 1] == '\r') --lineEnd;
    line = std::string_view(buffer_.data() + start_, lineEnd - start_);
    start_ = nextStart;
    ++number_;
    return true;
}

OutputBlocks::OutputBlocks(int fd, std::size_t blockSize) : fd_(fd), blockSize_(blockSize) {
    text_.reserve(blockSize + 256);
}

void OutputBlocks::flush() {
    const char* at = text_.data();
    std::size_t left = text_.size();
    // write may take only part of the text, so this loops until all of it is written and retries
    // on EINTR.
    while (left > 0) {
        const ssize_t written = ::write(fd_, at, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            failed("Cannot write the output");
        }
        at += written;
        left -= std::size_t(written);
    }
    text_.clear();
}
