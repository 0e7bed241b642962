/*
 * Reads and writes OmbStrings lists as XML. A metadata class, registered during static
 * initialization, builds a list from an element's child elements, each of which must produce a
 * boxed string. A type converter turns attribute text into a list of one item. toXml writes the
 * reverse form: a Strings element with one String child per item.
 */
#include <oecore/config/boxedvalue.h>
#include <oecore/config/classmetadata.h>
#include <oecore/config/strings.h>
#include <oecore/config/xmlparser.h>
#include <oecore/config/xmlserializer.h>

#include <tinyxml.h>

OMB_DEFINE_ENGINE_CLASS(OmbStrings, OmbEngineObject, "Strings", 0)

namespace {

// Creates the list from its String items.
class StringsMetaData : public CollectionClassMetaData {
public:
    StringsMetaData() : CollectionClassMetaData(OmbString::literal("Strings"), OmbString::literal("String")) {}

    OmbRef<OmbRefCnt> createInstance(OmbXmlParserContext& context, TiXmlElement* element) override {
        OmbRef<OmbStrings> strings(new OmbStrings);
        for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
            // Property elements, whose tags contain a dot, set properties of the list; they are
            // not items.
            if (OmbXmlParser::isPropertyNode(child)) continue;
            const OmbRef<OmbRefCnt> item = context.createInstance(child);
            if (!item) continue;  // a comment
            const auto* text = dynamic_cast<const OmbBoxedValue<OmbString>*>(item.get());
            if (!text)
                OmbXmlParser::fail(child, OmbString("The list item ") + OmbString(child->Value()) +
                                              OmbString(" cannot be inserted into the list Strings since it is of an "
                                                        "incompatible type."));
            // Items keep the order of their child elements.
            strings->add(text->value());
        }
        return OmbRef<OmbRefCnt>(strings);
    }
};

// The lambda runs once while this translation unit is statically initialized, so the class and
// converter are registered without any explicit call; the flag only holds the result.
[[maybe_unused]] const bool registered = [] {
    OmbXmlParser::registerLibraryClass(
        []() -> std::unique_ptr<ClassMetaData> { return std::make_unique<StringsMetaData>(); });
    // An attribute gives a list of one text.
    OmbXmlParser::registerLibraryTypeConverter(
        "Strings", [](const OmbString& text, OmbXmlParserContext&) { return OmbRef<OmbRefCnt>(new OmbStrings{text}); });
    return true;
}();

}  // namespace

void OmbStrings::toXml(OmbXmlSerializer&, TiXmlElement* topLevel, TiXmlElement* parent, const char* propertyName,
                       const char*, bool isPublic) const {
    auto* element = new TiXmlElement("Strings");
    // Each item becomes a String child holding its UTF-8 text, in list order: the shape that
    // createInstance above reads.
    for (const OmbString& text : *this)
        element->LinkEndChild(new TiXmlElement("String"))->LinkEndChild(new TiXmlText(text.dataUtf8()));
    // The attribute is written only when isPublic is true.
    if (isPublic) element->SetAttribute("Public", "true");
    OmbXmlSerializer::inlineContainer(topLevel, parent, propertyName)->LinkEndChild(element);
}
