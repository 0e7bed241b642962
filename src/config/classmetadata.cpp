/*
 * Reads built-in element types: abstract classes refuse to be instantiated, int, double and bool
 * elements convert their text through the parser context, string elements box their text
 * unchanged, and comment elements produce nothing.
 */
#include <oecore/config/boxedvalue.h>
#include <oecore/config/classmetadata.h>
#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>

#include <tinyxml.h>

namespace {

// A null element, or one with no text, yields an empty string.
OmbString elementText(TiXmlElement* element) {
    const char* text = element ? element->GetText() : nullptr;
    return text ? OmbString(text) : OmbString();
}

}  // namespace

// Always throws XmlAbstractClass with the class name, so an abstract class never yields an
// instance.
OmbRef<OmbRefCnt> AbstractClassMetaData::createInstance(OmbXmlParserContext&, TiXmlElement*) {
    OMB_THROW(XmlAbstractClass, name());
}

// <int>, <double> and <bool> elements convert their text like attributes
// do, with the same error.
OmbRef<OmbRefCnt> IntMetaData::createInstance(OmbXmlParserContext& context, TiXmlElement* element) {
    return context.convertToType(elementText(element), name(), element);
}

OmbRef<OmbRefCnt> DoubleMetaData::createInstance(OmbXmlParserContext& context, TiXmlElement* element) {
    return context.convertToType(elementText(element), name(), element);
}

OmbRef<OmbRefCnt> BoolMetaData::createInstance(OmbXmlParserContext& context, TiXmlElement* element) {
    return context.convertToType(elementText(element), name(), element);
}

OmbRef<OmbRefCnt> StringMetaData::createInstance(OmbXmlParserContext&, TiXmlElement* element) {
    // No conversion is done, so an empty element gives an empty boxed string rather than an error.
    return OmbBoxedValue<OmbString>::box(elementText(element));
}

// A null reference, so callers that skip null results, such as collection readers, add nothing for
// a comment.
OmbRef<OmbRefCnt> CommentMetaData::createInstance(OmbXmlParserContext&, TiXmlElement*) { return OmbRef<OmbRefCnt>(); }
