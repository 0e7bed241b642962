// The message of the OmbException a call throws, or "no error".
#pragma once

#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>

#include <functional>
#include <string>

inline std::string errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const OmbException& e) {
        return std::string(e.asString().view());
    }
    return "no error";
}

// The same, with the place in a configuration where the reader met it (for
// errors that pass through the reader unchanged).
inline std::string placedErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const OmbException& e) {
        const OmbSourcePosition* at = e.sourcePosition();
        return std::string((at ? OmbXmlParser::describePosition(*at, e.asString()) : e.asString()).view());
    }
    return "no error";
}
