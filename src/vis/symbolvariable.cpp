// Attribute variables of symbols, and their configuration classes.
#include "../attr/attributevariableimpl.h"
#include "../attr/attributevariablexmlimpl.h"

#include <oecore/vis/symbol.h>

// Only string-typed attribute values are accepted. Any other type fails at once and leaves out
// untouched; strings are parsed by fromText.
bool OmbAttributeVariableTraits<OmbRef<OmbSymbol>>::fromAttribute(const OmbAttributeValue& value,
                                                                  OmbRef<OmbSymbol>& out) {
    return value.type() == OmbAttributeString && fromText(value.asString(), out);
}

// When OmbSymbol::fromString yields a null reference, out is left unchanged, so whatever the
// caller held before stays in place.
bool OmbAttributeVariableTraits<OmbRef<OmbSymbol>>::fromText(const OmbString& text, OmbRef<OmbSymbol>& out) {
    OmbRef<OmbSymbol> symbol = OmbSymbol::fromString(text);
    if (!symbol) return false;
    out = symbol;
    return true;
}

OMB_INSTANTIATE_ATTRIBUTE_VARIABLE(OmbRef<OmbSymbol>)

namespace {

// This runs once during static initialization to register symbol references as a value type. The
// flag exists only to trigger the call.
[[maybe_unused]] const bool registered = [] {
    oecore::detail::registerValueType<OmbRef<OmbSymbol>>();
    return true;
}();

}  // namespace
