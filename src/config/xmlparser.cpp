/*
 * Reads property values from TinyXML elements and reports errors with their source position. A
 * property can come from an attribute, from a child element tagged "Owner.Property", or from the
 * element's content; if none of these supplies it, the stacked value held by the context is used.
 * Collections and markup extensions are turned into temporary elements that the context
 * instantiates like any other element. Each copy stores, as user data, a pointer to the node it
 * was copied from, so errors raised while building from a copy report the position in the file.
 * loadFile and loadString each run in a fresh OmbXmlParserContext.
 */
#include <oecore/config/boxedvalue.h>
#include <oecore/config/configuration.h>
#include <oecore/config/valueparsers.h>
#include <oecore/config/xmlparser.h>
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/core/stringutils.h>

#include <tinyxml.h>

#include <cctype>
#include <cstring>

namespace {

const char* tagOf(const TiXmlElement* element) { return element->Value(); }

// The position copies report: the node they were made from.
const TiXmlNode* sourceOf(const TiXmlNode* node) {
    // User data is set only by setSourceInfo. A node without it reports its own position.
    const auto* source = static_cast<const TiXmlNode*>(node->GetUserData());
    return source ? source : node;
}

// For element "Button" and property "Width", the tag is "Button.Width".
OmbString propertyElementTag(const TiXmlElement* element, const OmbString& propertyName) {
    return OmbString(tagOf(element)) + OmbString::literal(".") + propertyName;
}

TiXmlElement* findPropertyElement(TiXmlElement* element, const OmbString& tag) {
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        if (tag == OmbString(child->Value())) return child;
    return nullptr;
}

bool isNotPropertyNode(const TiXmlNode* node) {
    return node->Type() != TiXmlNode::TINYXML_COMMENT && !OmbXmlParser::isPropertyNode(node);
}

}  // namespace

void OmbXmlParser::getSourceInfo(const TiXmlNode* node, int& row, int& column) {
    const TiXmlNode* source = sourceOf(node);
    row = source->Row();
    column = source->Column();
}

void OmbXmlParser::setSourceInfo(const TiXmlNode* source, TiXmlNode* copy, bool recursive) {
    // sourceOf is applied to the source as well, so a copy of a copy still points at the node from
    // the file.
    copy->SetUserData(const_cast<TiXmlNode*>(sourceOf(source)));
    if (!recursive) return;
    const TiXmlNode* s = source->FirstChild();
    // Children are paired in order, and the walk stops at the end of the shorter list.
    for (TiXmlNode* c = copy->FirstChild(); s && c; s = s->NextSibling(), c = c->NextSibling())
        setSourceInfo(s, c, true);
}

// The node may be null, in which case the message has no name or position. This function always
// throws.
void OmbXmlParser::fail(const TiXmlNode* node, const OmbString& text) {
    OmbSourcePosition position;
    if (const TiXmlElement* element = node ? node->ToElement() : nullptr)
        if (const char* name = element->Attribute("Name")) position.name = OmbString(name);
    if (node) getSourceInfo(node, position.row, position.column);
    OMB_THROW(XmlParserError, describePosition(position, text));
}

// For file "a.xml", name "Ok", message "Bad value. ", row 3 and column 7, the result is "a.xml:
// Ok: Bad value. Row 3, Column 7.".
OmbString OmbXmlParser::describePosition(const OmbSourcePosition& position, const OmbString& message) {
    OmbStringBuilder text;
    if (!position.file.empty()) text << position.file << ": ";
    if (!position.name.empty()) text << position.name << ": ";
    // Elements built in memory, from no source text, have no position.
    if (position.row <= 0) return text.str() + OmbStringUtils::strip(message, ' ', false, true);
    text << message;
    // Messages in this code end with ". ", so no second space is added before the position.
    if (!message.endsWith(OmbString::literal(" "))) text << ' ';
    text << "Row " << position.row << ", Column " << position.column << ".";
    return text.str();
}

bool OmbXmlParser::isPropertyNode(const TiXmlNode* node) {
    // Matches elements such as "Button.Width"; text and comment nodes never match.
    return node->Type() == TiXmlNode::TINYXML_ELEMENT && std::strchr(node->Value(), '.') != nullptr;
}

bool OmbXmlParser::isMarkupExtensionAttribute(const OmbString& text) {
    // "{}" qualifies, which gives parseMarkupExtension an empty body.
    return text.size() >= 2 && text.startsWith(OmbString::literal("{")) && text.endsWith(OmbString::literal("}"));
}

OmbString OmbXmlParser::getInstanceName(OmbXmlParserContext& context, TiXmlElement* element) {
    return getStringProperty(context, element, "Name");
}

OmbString OmbXmlParser::getStringProperty(OmbXmlParserContext& context, TiXmlElement* element,
                                          const char* propertyName) {
    const OmbRef<OmbRefCnt> value =
        parsePropertyGeneric(context, element, OmbString::literal(propertyName), OmbString::literal("String"), false);
    OmbString text;
    // The result is empty when no value is found or when the value is of a type boxedValueText
    // does not handle.
    return value && boxedValueText(*value, text) ? text : OmbString();
}

OmbRef<OmbRefCnt> OmbXmlParser::stringToType(OmbXmlParserContext& context, TiXmlElement* element, const OmbString& text,
                                             const OmbString& typeName) {
    return context.convertToType(text, typeName, element);
}

OmbRef<OmbRefCnt> OmbXmlParser::parsePropertyGeneric(OmbXmlParserContext& context, TiXmlElement* element,
                                                     const OmbString& propertyName, const OmbString& typeName,
                                                     bool isContent) {
    const bool isString = typeName == OmbString::literal("String");
    // An empty attribute counts only for String properties. Name="" yields an empty string, while
    // Width="" for an int falls through to the other sources.
    if (const char* attribute = element->Attribute(propertyName.dataUtf8()); attribute && (*attribute || isString)) {
        const OmbString text(attribute);
        if (isMarkupExtensionAttribute(text)) return parseMarkupExtension(context, text, element);
        return stringToType(context, element, text, typeName);
    }
    ClassMetaData* type = context.getClassMetaData(typeName, false);
    const bool isCollection = type && type->isCollection();
    // A property element is looked for even when isContent is false.
    if (TiXmlElement* property = findPropertyElement(element, propertyElementTag(element, propertyName))) {
        // GetText returns text only when the first child is a text node, so an element with child
        // elements falls through to the next checks.
        if (const char* text = property->GetText()) return stringToType(context, property, OmbString(text), typeName);
        // A collection-typed property element passes all its non-property children on, so it can
        // list several items.
        if (isCollection) return parseCollection(context, property, typeName, isNotPropertyNode);
        if (TiXmlElement* child = property->FirstChildElement()) return context.createInstance(child);
        // This runs for an empty property element, such as <Button.Width/>, and throws.
        fail(property, OmbString("Missing property value for property ") + propertyName + OmbString(" of type ") +
                           typeName + OmbString(". "));
    }
    if (isContent) {
        // For content, the first non-property child element is used; if there is none, the first
        // text node is used. Comments and property elements are skipped in both cases.
        if (isCollection) return parseCollection(context, element, typeName, isNotPropertyNode);
        for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
            if (!isPropertyNode(child)) return context.createInstance(child);
        for (TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling())
            if (const TiXmlText* text = child->ToText())
                return stringToType(context, element, OmbString(text->Value()), typeName);
    }
    // This can be null when nothing is stacked under the name.
    return context.getPropertyValue(propertyName);
}

OmbRef<OmbRefCnt> OmbXmlParser::parseCollection(OmbXmlParserContext& context, TiXmlElement* element,
                                                const OmbString& typeName,
                                                const std::function<bool(const TiXmlNode*)>& filter) {
    // A child whose tag matches the collection type, such as an explicit <Strings>, is used as the
    // collection, and the other children are ignored.
    if (TiXmlElement* explicitElement = element->FirstChildElement(typeName.dataUtf8()))
        return context.createInstance(explicitElement);
    // The temporary element takes the collection type's tag, so createInstance chooses the
    // collection's metadata. It lives only until this call returns.
    TiXmlElement list(typeName.dataUtf8());
    setSourceInfo(element, &list, false);
    for (const TiXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (!filter(child)) continue;
        // InsertEndChild copies the child together with its subtree. setSourceInfo then points
        // every copied node back at its original.
        TiXmlNode* copy = list.InsertEndChild(*child);
        setSourceInfo(child, copy, true);
    }
    return context.createInstance(&list);
}

OmbRef<OmbRefCnt> OmbXmlParser::parseMarkupExtension(OmbXmlParserContext& context, const OmbString& text,
                                                     const TiXmlNode* source) {
    // The caller has checked for the braces. For "{Ref Target=a, Mode=b}", body is "Ref Target=a,
    // Mode=b". The result is the element <Ref Target="a" Mode="b"/>.
    std::string_view body = text.view().substr(1, text.size() - 2);
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < body.size() && !std::isspace(static_cast<unsigned char>(body[nameEnd]))) ++nameEnd;
    TiXmlElement extension(std::string(body.substr(0, nameEnd)));
    setSourceInfo(source, &extension, false);
    std::vector<OmbString> pairs;
    // Values are split at every comma, so a value cannot contain one.
    OmbStringUtils::split(OmbString(body.substr(nameEnd)), ',', pairs);
    for (const OmbString& pair : pairs) {
        const std::ptrdiff_t equals = pair.find(OmbString::literal("="));
        if (equals < 0) break;  // the argument list ends here
        // Only spaces are stripped, so tabs and newlines around a name or value stay in it.
        const OmbString name = OmbStringUtils::strip(pair.substr(0, static_cast<std::size_t>(equals)), ' ');
        const OmbString value = OmbStringUtils::strip(pair.substr(static_cast<std::size_t>(equals) + 1), ' ');
        if (name.empty()) continue;  // "=value" names nothing
        extension.SetAttribute(name.dataUtf8(), value.dataUtf8());
    }
    return context.createInstance(&extension);
}

namespace {

// Loads through a new context and keeps the document's comment.
template <class Load>
OmbRef<OmbConfiguration> loadWithContext(const OmbRef<OmbConfigurationParameters>& params,
                                         OmbDataSetInitialization datasetInitialization,
                                         const OmbRef<OmbResourceResolver>& resolver, Load load) {
    OmbXmlParserContext context(params, datasetInitialization, resolver);
    // The context and its guards are destroyed when this returns, after the comment has been
    // stored.
    OmbRef<OmbConfiguration> configuration = load(context);
    configuration->storeComment(context.comment());
    return configuration;
}

}  // namespace

OmbRef<OmbConfiguration> OmbXmlParser::loadFile(const OmbString& fileName,
                                                const OmbRef<OmbConfigurationParameters>& params,
                                                OmbDataSetInitialization datasetInitialization,
                                                const OmbRef<OmbResourceResolver>& resolver) {
    return loadWithContext(params, datasetInitialization, resolver,
                           [&](OmbXmlParserContext& context) { return context.loadFile(fileName); });
}

OmbRef<OmbConfiguration> OmbXmlParser::loadString(const OmbString& text,
                                                  const OmbRef<OmbConfigurationParameters>& params,
                                                  OmbDataSetInitialization datasetInitialization,
                                                  const OmbRef<OmbResourceResolver>& resolver) {
    return loadWithContext(params, datasetInitialization, resolver,
                           [&](OmbXmlParserContext& context) { return context.loadString(text); });
}

// Null by default. createInstance calls it only when it is set and initialization is Immediate.
void (*OmbXmlParser::initializeDataSet)(OmbRefCnt&) = nullptr;
