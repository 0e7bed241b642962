/*
 * Defines, for each value type an attribute variable can hold, how it is read from an attribute
 * value, written as text and parsed back; keeps the listeners a key-value table tells of its
 * changes; and hands out variable ids. Conversions from attributes are lenient only in some
 * directions: ints accept finite doubles in range, doubles accept ints, strings accept ints and
 * doubles as text, while bool and Color accept only their own kind. The last line instantiates the
 * templates of attributevariableimpl.h for every type in OMB_ATTRIBUTE_VARIABLE_TYPES.
 */
#include "attributevariableimpl.h"

#include <oecore/attr/attributevariable.h>
#include <oecore/config/valueparsers.h>
#include <oecore/config/xmlserializer.h>
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>

#include <tinyxml.h>

#include <atomic>
#include <cmath>
#include <iterator>

// --- value types ---------------------------------------------------------------

const char* OmbAttributeVariableTraits<std::int64_t>::name() { return "int"; }
bool OmbAttributeVariableTraits<std::int64_t>::fromAttribute(const OmbAttributeValue& value, std::int64_t& out) {
    // The comma expressions assign and then return true. Doubles are taken only when finite and
    // below 9.2e18 in magnitude, just under the int64 limit of about 9.22e18, so the cast stays in
    // range; NaN, infinities and other types fail with out untouched.
    if (value.type() == OmbAttributeInt64) return out = value.asInt64(), true;
    // Truncated toward zero: 2.9 gives 2, -2.9 gives -2.
    if (value.type() == OmbAttributeDouble && std::isfinite(value.asDouble()) && std::fabs(value.asDouble()) < 9.2e18)
        return out = static_cast<std::int64_t>(std::trunc(value.asDouble())), true;
    return false;
}
OmbString OmbAttributeVariableTraits<std::int64_t>::toText(const std::int64_t& value) {
    return OmbString(std::to_string(value));
}
bool OmbAttributeVariableTraits<std::int64_t>::fromText(const OmbString& text, std::int64_t& out) {
    long long v;
    // Parsed into long long first; on failure out keeps its old value.
    if (!parseInt(text, v)) return false;
    return out = v, true;
}

const char* OmbAttributeVariableTraits<double>::name() { return "double"; }
bool OmbAttributeVariableTraits<double>::fromAttribute(const OmbAttributeValue& value, double& out) {
    if (value.type() == OmbAttributeDouble) return out = value.asDouble(), true;
    // Int64 widens to double, which loses precision above 2^53.
    if (value.type() == OmbAttributeInt64) return out = static_cast<double>(value.asInt64()), true;
    return false;
}
OmbString OmbAttributeVariableTraits<double>::toText(const double& value) {
    OmbStringBuilder text;
    text << OmbFormat::real(value);
    return text.str();
}
bool OmbAttributeVariableTraits<double>::fromText(const OmbString& text, double& out) { return parseDouble(text, out); }

const char* OmbAttributeVariableTraits<bool>::name() { return "bool"; }
bool OmbAttributeVariableTraits<bool>::fromAttribute(const OmbAttributeValue& value, bool& out) {
    // No numeric or text values are taken as bool.
    if (value.type() != OmbAttributeBool) return false;
    return out = value.asBool(), true;
}
OmbString OmbAttributeVariableTraits<bool>::toText(const bool& value) {
    return OmbString::literal(value ? "true" : "false");
}
bool OmbAttributeVariableTraits<bool>::fromText(const OmbString& text, bool& out) { return parseBool(text, out); }

const char* OmbAttributeVariableTraits<OmbString>::name() { return "String"; }
bool OmbAttributeVariableTraits<OmbString>::fromAttribute(const OmbAttributeValue& value, OmbString& out) {
    switch (value.type()) {
        case OmbAttributeString: return out = value.asString(), true;
        case OmbAttributeInt64: return out = OmbString(std::to_string(value.asInt64())), true;
        // Doubles get the same text as the double trait writes.
        case OmbAttributeDouble: return out = OmbAttributeVariableTraits<double>::toText(value.asDouble()), true;
        // Atom and bool attributes are not turned into text here.
        default: return false;
    }
}
OmbString OmbAttributeVariableTraits<OmbString>::toText(const OmbString& value) { return value; }
bool OmbAttributeVariableTraits<OmbString>::fromText(const OmbString& text, OmbString& out) { return out = text, true; }

const char* OmbAttributeVariableTraits<OmbColor>::name() { return "Color"; }
bool OmbAttributeVariableTraits<OmbColor>::fromAttribute(const OmbAttributeValue& value, OmbColor& out) {
    // Only string attributes that OmbColor::fromString accepts.
    return value.type() == OmbAttributeString && OmbColor::fromString(value.asString(), out);
}
OmbString OmbAttributeVariableTraits<OmbColor>::toText(const OmbColor& value) { return value.toString(); }
bool OmbAttributeVariableTraits<OmbColor>::fromText(const OmbString& text, OmbColor& out) {
    return OmbColor::fromString(text, out);
}

// --- tables --------------------------------------------------------------------

void OmbKeyValueTableNotifier::addListener(OmbEngineObject* listener) {
    // Dead weak entries are pruned on each add so the list does not grow with expired listeners;
    // no duplicate check, so a listener added twice is notified twice.
    std::erase_if(listeners_, [](const OmbWRef<OmbEngineObject>& l) { return l.expired(); });
    listeners_.emplace_back(listener);
}

void OmbKeyValueTableNotifier::removeListener(OmbEngineObject* listener) {
    std::erase_if(listeners_, [listener](const OmbWRef<OmbEngineObject>& l) {
        // Locks each weak entry to compare it, dropping every entry for this listener and any dead
        // ones.
        const OmbRef<OmbEngineObject> alive = l.strong();
        return !alive || alive.get() == listener;
    });
}

void OmbKeyValueTableNotifier::notify() const {
    // Gone listeners are skipped here, not removed, since notify is const.
    for (const OmbWRef<OmbEngineObject>& listener : listeners_)
        if (const OmbRef<OmbEngineObject> alive = listener.strong()) alive->notifyChanged();
}

namespace {

// Ids start at 1.
std::atomic<std::uint64_t> nextVariableId{1};

}  // namespace

// fetch_add is atomic, so variables built on different threads still get distinct ids.
std::uint64_t oecore::detail::nextAttributeVariableId() { return nextVariableId.fetch_add(1); }

OMB_ATTRIBUTE_VARIABLE_TYPES(OMB_INSTANTIATE_ATTRIBUTE_VARIABLE)
