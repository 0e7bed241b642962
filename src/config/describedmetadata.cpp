/*
 * Builds XML element readers from class descriptions. DescribedClassMetaData reads each described
 * property through the parser, converts plain values to the property's type and checks required
 * and type rules; only after every property is read does it create the object, apply the values
 * and run the after-read hooks. DescribedCollectionMetaData creates each child element through the
 * context and adds the items the collection accepts. coreMetaData gathers the readers the library
 * itself provides.
 */
#include "describedmetadata.h"

#include <oecore/config/valueparsers.h>
#include <oecore/config/xmlparser.h>

#include <tinyxml.h>

#include "markupextensions.h"

namespace oecore::detail {

namespace {

// A plain value of another type (text from a markup extension such as
// EnvironmentVariable, a typed configuration parameter) is converted to the
// property's type through its text, with the reader's conversion errors.
OmbRef<OmbRefCnt> asPropertyType(OmbXmlParserContext& context, TiXmlElement* element, OmbRef<OmbRefCnt> value,
                                 const OmbPropertyDescription& property) {
    // A value the property already accepts is returned as is. Otherwise its text is converted: an
    // EnvironmentVariable giving "12" for an int property becomes a boxed integer. A value with no
    // text form is returned unchanged, and the caller's accepts check then reports it.
    if (property.accepts(*value)) return value;
    OmbString text;
    if (boxedValueText(*value, text)) return OmbXmlParser::stringToType(context, element, text, property.typeName());
    return value;
}

}  // namespace

// A description without a factory makes the class abstract.
DescribedClassMetaData::DescribedClassMetaData(const OmbClassDescription& description)
    : ClassMetaData(description.elementName(), description.factory() == nullptr, false, false),
      description_(description) {}

OmbRef<OmbRefCnt> DescribedClassMetaData::createInstance(OmbXmlParserContext& context, TiXmlElement* element) {
    const OmbString className = name();
    if (isAbstract()) OMB_THROW(XmlAbstractClass, className);
    // The element name must match the described class name.
    if (OmbString(element->Value()) != className)
        OmbXmlParser::fail(element, OmbString("Class element '") + OmbString(element->Value()) +
                                        OmbString("' does not match meta data class name ") + className +
                                        OmbString("."));
    const std::vector<const OmbPropertyDescription*>& properties = description_.properties();
    // Indexed like properties; a null entry marks a property that was not present in the element.
    std::vector<OmbRef<OmbRefCnt>> record(properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i) {
        const OmbPropertyDescription& p = *properties[i];
        const OmbString propertyName = OmbString::literal(p.name());
        OmbRef<OmbRefCnt> value =
            OmbXmlParser::parsePropertyGeneric(context, element, propertyName, p.typeName(), p.content());
        // A missing required property is reported; a missing optional one keeps a null entry, so
        // its setter is never called and the object keeps its constructed default.
        if (!value) {
            if (p.required())
                OmbXmlParser::fail(element, OmbString("The required property ") + propertyName +
                                                OmbString(" of type ") + p.typeName() + OmbString(" for class ") +
                                                className + OmbString(" is missing. "));
            continue;
        }
        value = asPropertyType(context, element, value, p);
        // The type check runs after conversion, so only values that still do not fit are refused.
        if (!p.accepts(*value))
            OmbXmlParser::fail(element, OmbString("Property ") + propertyName + OmbString(" of type ") + p.typeName() +
                                            OmbString(" for class ") + className +
                                            OmbString(" is of an incompatible type. "));
        record[i] = value;
    }
    // A constructor or setter that refuses a value throws its own error,
    // which the context places at this element.
    OmbRef<OmbEngineObject> object(description_.factory()());
    for (std::size_t i = 0; i < properties.size(); ++i)
        if (record[i]) properties[i]->set(*object, *record[i]);
    // afterRead runs before afterReadFrom; only the latter receives the context and element.
    if (description_.afterRead()) description_.afterRead()(*object);
    if (description_.afterReadFrom()) description_.afterReadFrom()(*object, context, element);
    return OmbRef<OmbRefCnt>(object);
}

DescribedCollectionMetaData::DescribedCollectionMetaData(const OmbClassDescription::CollectionType& type)
    : CollectionClassMetaData(type.typeName, type.itemTypeName), type_(type) {}

OmbRef<OmbRefCnt> DescribedCollectionMetaData::createInstance(OmbXmlParserContext& context, TiXmlElement* element) {
    OmbRef<OmbEngineObject> collection(type_.create());
    // A child that yields null, such as a comment element, is skipped.
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const OmbRef<OmbRefCnt> item = context.createInstance(child);
        if (!item) continue;
        if (!type_.accepts(*item))
            OmbXmlParser::fail(child, OmbString("The list item ") + OmbString(child->Value()) +
                                          OmbString(" cannot be inserted into the list ") + name() +
                                          OmbString(" since it is of an incompatible type."));
        // Items are added in document order.
        type_.add(*collection, *item);
    }
    return OmbRef<OmbRefCnt>(collection);
}

}  // namespace oecore::detail

// Each call returns a new reader, owned by the caller.
std::unique_ptr<ClassMetaData> OmbClassDescription::metaData() const {
    return std::make_unique<oecore::detail::DescribedClassMetaData>(*this);
}

namespace oecore::detail {

std::vector<std::unique_ptr<ClassMetaData>> coreMetaData() {
    std::vector<std::unique_ptr<ClassMetaData>> out;
    // Only classes whose runtime class reports plugin 0 are included; plugin classes get their
    // readers when a plugin registers them.
    for (const OmbClassDescription* description : OmbClassDescription::all())
        if (description->runtimeClass()->plugin() == 0) out.push_back(description->metaData());
    for (const OmbClassDescription::CollectionType& type : OmbClassDescription::collectionTypes())
        out.push_back(std::make_unique<DescribedCollectionMetaData>(type));
    for (auto& extension : markupExtensionMetaData()) out.push_back(std::move(extension));
    // Each registered library factory is called on every call, so each call returns fresh readers.
    for (const auto create : libraryClasses()) out.push_back(create());
    return out;
}

}  // namespace oecore::detail
