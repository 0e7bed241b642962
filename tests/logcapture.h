// Collects the library's log messages of one level while it lives (one
// capture at a time), for tests of what the library says.
#pragma once

#include <oecore/core/log.h>

#include <algorithm>
#include <string>
#include <vector>

class LogCapture {
public:
    explicit LogCapture(OmbLogLevel level) {
        messages().clear();
        wanted() = level;
        OmbLog::messageWrittenEvent.slots[0] = [](OmbEngineObject*, const OmbLogEventArgs& a) {
            if (a.logLevel == wanted()) messages().emplace_back(a.message.view());
        };
        OmbLog::enableEvents(true);
        OmbLog::logLevel(OmbLogWarning);
    }
    ~LogCapture() { OmbLog::messageWrittenEvent.slots[0] = nullptr; }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& all() const { return messages(); }
    // Whether a message holds the text.
    bool said(const std::string& text) const {
        return std::any_of(messages().begin(), messages().end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }

private:
    static std::vector<std::string>& messages() {
        static std::vector<std::string> m;
        return m;
    }
    static OmbLogLevel& wanted() {
        static OmbLogLevel level = OmbLogError;
        return level;
    }
};
