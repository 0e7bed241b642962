// OmbStrings: a list of texts as configuration files write it, a "Strings"
// element of "String" items (or, where a property takes it as text, a
// single text). It reads, saves and clones like every other collection,
// whether public or the value of a property.
#pragma once

#include <oecore/core/string.h>
#include <oecore/core/vec.h>

#include <initializer_list>

class OmbStrings : public OmbVec<OmbString> {
    OMB_DECLARE_ENGINE_CLASS()

public:
    OmbStrings() = default;
    OmbStrings(std::initializer_list<OmbString> values) : OmbVec<OmbString>(values) {}
    OmbStrings* clone() const override { return new OmbStrings(*this); }

    // Written inline, as a value type, in the referring element's property
    // element (or at top level).
    void toXml(OmbXmlSerializer& serializer, TiXmlElement* topLevel, TiXmlElement* parent, const char* propertyName,
               const char* elementName, bool isPublic) const override;
};
