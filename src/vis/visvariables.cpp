// Attribute variables of the visualization types (symbols, fonts, line
// styles) and their configuration classes.
#include "../attr/attributevariableimpl.h"
#include "../attr/attributevariablexmlimpl.h"

#include <oecore/core/runtime.h>
#include <oecore/vis/font.h>
#include <oecore/vis/linestyle.h>
#include <oecore/vis/symbol.h>

// Only string values are parsed, through fromText. Other types fail and leave out untouched.
bool OmbAttributeVariableTraits<OmbRef<OmbSymbol>>::fromAttribute(const OmbAttributeValue& value,
                                                                  OmbRef<OmbSymbol>& out) {
    return value.type() == OmbAttributeString && fromText(value.asString(), out);
}

// A null symbol from fromString leaves out as it was.
bool OmbAttributeVariableTraits<OmbRef<OmbSymbol>>::fromText(const OmbString& text, OmbRef<OmbSymbol>& out) {
    OmbRef<OmbSymbol> symbol = OmbSymbol::fromString(text);
    if (!symbol) return false;
    out = symbol;
    return true;
}

// Fonts are also read only from string values.
bool OmbAttributeVariableTraits<OmbRef<OmbFont>>::fromAttribute(const OmbAttributeValue& value, OmbRef<OmbFont>& out) {
    return value.type() == OmbAttributeString && fromText(value.asString(), out);
}

// Each successful parse wraps the face in a new OmbFont, so two equal strings yield distinct font
// objects.
bool OmbAttributeVariableTraits<OmbRef<OmbFont>>::fromText(const OmbString& text, OmbRef<OmbFont>& out) {
    OmbFontFace face;
    if (!OmbFont::fromString(text, face)) return false;
    out = OmbRef<OmbFont>(new OmbFont(face));
    return true;
}

// Only names that read back to the same object are written. A style named "Dashed" becomes
// "LineStyles.Dashed" only if the runtime's predefined object of that name is this very style.
// Unnamed or unregistered styles give empty text.
OmbString OmbAttributeVariableTraits<OmbRef<OmbLineStyle>>::toText(const OmbRef<OmbLineStyle>& value) {
    if (!value || value->name().empty()) return {};
    const OmbString name = OmbString("LineStyles.") + value->name();
    return OmbRuntime::getPredefinedObject(name).get() == value.get() ? name : OmbString();
}

// The text is looked up as the full object name, prefix included. A missing object, or one that is
// not a line style, returns false and leaves out unchanged.
bool OmbAttributeVariableTraits<OmbRef<OmbLineStyle>>::fromText(const OmbString& text, OmbRef<OmbLineStyle>& out) {
    auto* style = dynamic_cast<OmbLineStyle*>(OmbRuntime::getPredefinedObject(text).get());
    if (!style) return false;
    out = OmbRef<OmbLineStyle>(style);
    return true;
}

OMB_INSTANTIATE_ATTRIBUTE_VARIABLE(OmbRef<OmbSymbol>)
OMB_INSTANTIATE_ATTRIBUTE_VARIABLE(OmbRef<OmbFont>)
OMB_INSTANTIATE_ATTRIBUTE_VARIABLE(OmbRef<OmbLineStyle>)

namespace {

// All three value types are registered once during static initialization.
[[maybe_unused]] const bool registered = [] {
    oecore::detail::registerValueType<OmbRef<OmbSymbol>>();
    oecore::detail::registerValueType<OmbRef<OmbFont>>();
    oecore::detail::registerValueType<OmbRef<OmbLineStyle>>(false);
    return true;
}();

}  // namespace
