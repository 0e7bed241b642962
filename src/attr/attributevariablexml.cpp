// Attribute variables in configuration files:
//   <DirectAttributeVariable ValueType="double" Value="2.5"/>
//   <IndirectAttributeVariable ValueType="Color" Key="colour" DefaultValue="#000000FF"/>
//   <KeyedAttributeVariable KeyType="int" ValueType="String" Key="class" DefaultValue="other">
//     <KeyedAttributeVariable.Table>
//       <KeyValueTable><Item Key="1" Value="road"/><Item Key="2" Value="path"/></KeyValueTable>
//     </KeyedAttributeVariable.Table>
//   </KeyedAttributeVariable>
// The plain element names choose the class "DirectAttributeVariable<double>",
// "KeyedAttributeVariable<int,String>", ... by ValueType (default String)
// and KeyType, and hand both down to nested tables as stacked properties.
#include "attributevariablexmlimpl.h"

namespace {

using namespace oecore::detail;

// The plain element: picks the class by ValueType and KeyType.
class VariableChooser : public ConcreteClassMetaData {
public:
    explicit VariableChooser(Kind kind) : ConcreteClassMetaData(OmbString::literal(kindName(kind))), kind_(kind) {}

    OmbRef<OmbRefCnt> createInstance(OmbXmlParserContext& context, TiXmlElement* element) override {
        OmbString valueType = text(context, element, "ValueType");
        if (valueType.empty()) valueType = OmbString::literal("String");
        const OmbString keyType = kind_ == Kind::Keyed ? text(context, element, "KeyType") : OmbString();
        const OmbString name = className(kind_, keyType, valueType);
        ClassMetaData* concrete = context.getClassMetaData(name, false);
        if (!concrete)
            OmbXmlParser::fail(element, OmbString("Cannot create instance of class ") + name +
                                            OmbString(" since the type has not been registered. "));
        StackedProperty valueTypeProperty(context, OmbString::literal("ValueType"),
                                          OmbBoxedValue<OmbString>::box(valueType));
        StackedProperty keyTypeProperty(context, OmbString::literal("KeyType"), OmbBoxedValue<OmbString>::box(keyType));
        return concrete->createInstance(context, element);
    }

private:
    Kind kind_;
};

[[maybe_unused]] const bool registered = [] {
#define OMB_REGISTER_VALUE_TYPE(T) registerValueType<T>();
    OMB_ATTRIBUTE_VARIABLE_TYPES(OMB_REGISTER_VALUE_TYPE)
#undef OMB_REGISTER_VALUE_TYPE
    OmbXmlParser::registerLibraryClass(
        []() -> std::unique_ptr<ClassMetaData> { return std::make_unique<VariableChooser>(Kind::Direct); });
    OmbXmlParser::registerLibraryClass(
        []() -> std::unique_ptr<ClassMetaData> { return std::make_unique<VariableChooser>(Kind::Indirect); });
    OmbXmlParser::registerLibraryClass(
        []() -> std::unique_ptr<ClassMetaData> { return std::make_unique<VariableChooser>(Kind::Keyed); });
    return true;
}();

}  // namespace
