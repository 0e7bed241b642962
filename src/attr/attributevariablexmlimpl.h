// The configuration classes of attribute variables for a value type
// ("DirectAttributeVariable<T>", the keyed ones for every key type, and the
// "AttributeVariable<T>" converter of attribute text), for the files that
// register them: the library's own types in attributevariablexml.cpp, and
// the visualization types (symbols) in theirs.
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/config/boxedvalue.h>
#include <oecore/config/valueparsers.h>
#include <oecore/config/xmlparser.h>

#include <tinyxml.h>

#include <memory>
#include <string>

namespace oecore::detail {

inline OmbString text(OmbXmlParserContext& context, TiXmlElement* element, const char* property) {
    return OmbXmlParser::getStringProperty(context, element, property);
}

[[noreturn]] inline void conversionFailed(TiXmlElement* element, const OmbString& value, const char* type) {
    OmbXmlParser::fail(element, OmbString("Failed to convert '") + value + OmbString("' to type ") + OmbString(type) +
                                    OmbString(". "));
}

template <class T>
T valueOf(TiXmlElement* element, const OmbString& value) {
    // Value-initialized; a failed parse does not return, since conversionFailed reports through
    // OmbXmlParser::fail.
    T out{};
    if (!OmbAttributeVariableTraits<T>::fromText(value, out))
        conversionFailed(element, value, OmbAttributeVariableTraits<T>::name());
    return out;
}

template <class T>
std::optional<T> defaultOf(OmbXmlParserContext& context, TiXmlElement* element) {
    const OmbString value = text(context, element, "DefaultValue");
    // No default only when the text is empty and no DefaultValue attribute exists; DefaultValue=""
    // is still parsed as a value, empty for String and otherwise as the parser decides.
    if (value.empty() && !element->Attribute("DefaultValue")) return std::nullopt;
    return valueOf<T>(element, value);
}

inline OmbAttributeValue keyOf(TiXmlElement* element, const OmbString& value, OmbAttributeSetType type) {
    // Parses the key text as the table's key type; text that does not parse, and the Empty type,
    // end in conversionFailed.
    switch (type) {
        case OmbAttributeInt64: {
            long long v;
            if (parseInt(value, v)) return OmbAttributeValue(static_cast<std::int64_t>(v));
            break;
        }
        case OmbAttributeDouble: {
            double v;
            if (parseDouble(value, v)) return OmbAttributeValue(v);
            break;
        }
        case OmbAttributeBool: {
            bool v;
            if (parseBool(value, v)) return OmbAttributeValue::fromBool(v);
            break;
        }
        // Atom keys come from the text through OmbAtoms::atom.
        case OmbAttributeAtom: return OmbAttributeValue(static_cast<unsigned long>(OmbAtoms::atom(value)));
        case OmbAttributeString: return OmbAttributeValue(value);
        case OmbAttributeEmpty: break;
    }
    conversionFailed(element, value, Omb_attributeTypeName(type));
}

// A table's items, read for value type T and the given key type.
template <class T>
OmbRef<OmbKeyValueTable<T>> readTable(TiXmlElement* table, OmbAttributeSetType keyType) {
    OmbRef<OmbKeyValueTable<T>> out(new OmbKeyValueTable<T>);
    // Without a KeyValueTable element the variable gets an empty table, whose key type stays
    // empty.
    if (!table) return out;
    for (TiXmlElement* item = table->FirstChildElement(); item; item = item->NextSiblingElement()) {
        // Only Item children are allowed; any other element fails the parse.
        if (std::string_view(item->Value()) != "Item")
            OmbXmlParser::fail(item, OmbString("The list item ") + OmbString(item->Value()) +
                                         OmbString(" cannot be inserted into the list KeyValueTable since it is of an "
                                                   "incompatible type."));
        const char* key = item->Attribute("Key");
        const char* value = item->Attribute("Value");
        // A missing Key or Value reads as empty text, which must still convert; a repeated key
        // replaces the earlier item's value.
        out->add(keyOf(item, OmbString(key ? key : ""), keyType), valueOf<T>(item, OmbString(value ? value : "")));
    }
    return out;
}

enum class Kind { Direct, Indirect, Keyed };

// The same names serve as the chooser's plain class names and as the prefixes of the concrete
// ones.
constexpr const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::Direct: return "DirectAttributeVariable";
        case Kind::Indirect: return "IndirectAttributeVariable";
        case Kind::Keyed: return "KeyedAttributeVariable";
    }
    return "";
}

// Keyed with "int" and "String" gives "KeyedAttributeVariable<int,String>"; Direct with "double"
// gives "DirectAttributeVariable<double>", the key type ignored.
inline OmbString className(Kind kind, const OmbString& keyType, const OmbString& valueType) {
    std::string name = std::string(kindName(kind)) + "<";
    if (kind == Kind::Keyed) name += std::string(keyType.view()) + ",";
    return OmbString(name + std::string(valueType.view()) + ">");
}

template <class T, Kind K, OmbAttributeSetType Key = OmbAttributeEmpty>
class VariableMetaData : public ConcreteClassMetaData {
public:
    // Key defaults to Empty, whose name is empty, but className only reads it for keyed variables.
    VariableMetaData()
        : ConcreteClassMetaData(
              className(K, OmbString(Omb_attributeTypeName(Key)), OmbString(OmbAttributeVariableTraits<T>::name()))) {}

    OmbRef<OmbRefCnt> createInstance(OmbXmlParserContext& context, TiXmlElement* element) override {
        // if constexpr compiles only the branch of this kind.
        if constexpr (K == Kind::Direct) {
            return OmbRef<OmbRefCnt>(
                new OmbDirectAttributeVariable<T>(valueOf<T>(element, text(context, element, "Value"))));
        } else {
            const OmbAtom key = OmbAtoms::atom(text(context, element, "Key"));
            if constexpr (K == Kind::Indirect) {
                return OmbRef<OmbRefCnt>(new OmbIndirectAttributeVariable<T>(key, defaultOf<T>(context, element)));
            } else {
                // The table is looked for under the element's own tag plus ".Table", as in
                // "KeyedAttributeVariable.Table".
                const std::string tableTag = std::string(element->Value()) + ".Table";
                TiXmlElement* property = element->FirstChildElement(tableTag.c_str());
                TiXmlElement* table = property ? property->FirstChildElement("KeyValueTable") : nullptr;
                return OmbRef<OmbRefCnt>(
                    new OmbKeyedAttributeVariable<T>(key, readTable<T>(table, Key), defaultOf<T>(context, element)));
            }
        }
    }
};

template <class M>
std::unique_ptr<ClassMetaData> make() {
    return std::make_unique<M>();
}

// Registers the classes and the converter of value type T; the indirect
// class only for types that feature attributes can name.
template <class T>
void registerValueType(bool indirect = true) {
    // Attribute text for a property holding a variable: a direct variable.
    OmbXmlParser::registerLibraryTypeConverter(
        Omb_templateClassName("AttributeVariable", OmbAttributeVariableTraits<T>::name()),
        [](const OmbString& text, OmbXmlParserContext&) -> OmbRef<OmbRefCnt> {
            T value{};
            // Text that does not parse gives a null reference instead of a variable.
            if (!OmbAttributeVariableTraits<T>::fromText(text, value)) return OmbRef<OmbRefCnt>();
            return OmbRef<OmbRefCnt>(new OmbDirectAttributeVariable<T>(value));
        });
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Direct>>);
    // The indirect class is registered only when asked for, the default.
    if (indirect) OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Indirect>>);
    // Keyed classes are registered for each of the five non-empty key types.
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Keyed, OmbAttributeInt64>>);
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Keyed, OmbAttributeDouble>>);
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Keyed, OmbAttributeString>>);
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Keyed, OmbAttributeAtom>>);
    OmbXmlParser::registerLibraryClass(make<VariableMetaData<T, Kind::Keyed, OmbAttributeBool>>);
}

}  // namespace oecore::detail
