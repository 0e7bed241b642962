/*
 * Gives attribute values their type names, copying, moving, clearing and ordering, and turns boxed
 * configuration parameters into attribute values. A value is a type tag plus a union payload in
 * which only the string member needs construction and destruction, so each operation that may
 * change the type first releases a held string and then builds the new member. Values order first
 * by type and then by content, and the three-way compare is built from == and <.
 */
#include <oecore/attr/attributevalue.h>
#include <oecore/config/boxedvalue.h>
#include <oecore/config/configuration.h>

#include <cstring>

namespace {

// Indexed by OmbAttributeSetType, so the order must follow the enum from Empty to Bool.
constexpr const char* typeNames[] = {"", "int", "Atom", "double", "String", "bool"};

}  // namespace

const char* Omb_attributeTypeName(OmbAttributeSetType type) {
    // Types outside Empty..Bool give the empty name instead of reading past the table.
    return type >= OmbAttributeEmpty && type <= OmbAttributeBool ? typeNames[type] : "";
}

bool Omb_attributeTypeFromName(const OmbString& name, OmbAttributeSetType& type) {
    // Starts past Empty, so only the five named types can be found; an unknown name leaves type
    // unchanged and returns false.
    for (int t = OmbAttributeInt64; t <= OmbAttributeBool; ++t) {
        if (name == OmbString::literal(typeNames[t])) {
            type = static_cast<OmbAttributeSetType>(t);
            return true;
        }
    }
    return false;
}

OmbAttributeValue& OmbAttributeValue::operator=(const OmbAttributeValue& other) {
    if (this == &other) return *this;
    // String to string reuses the existing string's assignment, with no destroy and rebuild.
    if (other.type_ == OmbAttributeString && type_ == OmbAttributeString) {
        payload_.s = other.payload_.s;
        return *this;
    }
    // Must come before the placement new: the union storage is shared, so a held string is
    // destroyed before its bytes are overwritten.
    clear();
    if (other.type_ == OmbAttributeString)
        new (&payload_.s) OmbString(other.payload_.s);
    else
        std::memcpy(static_cast<void*>(&payload_), &other.payload_, sizeof(std::int64_t));  // plain bytes
    type_ = other.type_;
    return *this;
}

void OmbAttributeValue::take(OmbAttributeValue& other) noexcept {
    if (other.type_ == OmbAttributeString)
        new (&payload_.s) OmbString(std::move(other.payload_.s));
    else
        std::memcpy(static_cast<void*>(&payload_), &other.payload_, sizeof(std::int64_t));
    type_ = other.type_;
    // The source is left empty afterwards.
    other.clear();
}

void OmbAttributeValue::clear() noexcept {
    if (type_ == OmbAttributeString) payload_.s.~OmbString();
    type_ = OmbAttributeEmpty;
    // Zeroing the whole eight bytes keeps byte copies of an empty value defined.
    payload_.i = 0;
}

bool operator==(const OmbAttributeValue& a, const OmbAttributeValue& b) {
    if (a.type_ != b.type_) return false;
    switch (a.type_) {
        case OmbAttributeEmpty: return true;
        case OmbAttributeInt64: return a.payload_.i == b.payload_.i;
        case OmbAttributeAtom: return a.payload_.atom == b.payload_.atom;
        case OmbAttributeDouble: return a.payload_.d == b.payload_.d;
        case OmbAttributeString: return a.payload_.s == b.payload_.s;
        case OmbAttributeBool: return a.payload_.b == b.payload_.b;
    }
    return false;
}

bool operator<(const OmbAttributeValue& a, const OmbAttributeValue& b) {
    // Different types order by their type tag, so an int always sorts before a double whatever the
    // numbers.
    if (a.type_ != b.type_) return a.type_ < b.type_;
    switch (a.type_) {
        case OmbAttributeEmpty: return false;
        case OmbAttributeInt64: return a.payload_.i < b.payload_.i;
        case OmbAttributeAtom: return a.payload_.atom < b.payload_.atom;
        case OmbAttributeDouble: return a.payload_.d < b.payload_.d;
        case OmbAttributeString: return a.payload_.s < b.payload_.s;
        // false sorts before true.
        case OmbAttributeBool: return !a.payload_.b && b.payload_.b;
    }
    return false;
}

int Omb_attributeValuesCompare(const OmbAttributeValue& a, const OmbAttributeValue& b) {
    // Two comparisons: 0 when equal, otherwise -1 or 1 by operator<.
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// Parameters are stored by the configuration layer, below attribute values;
// their attribute-value form is made here.
bool OmbConfigurationParameters::get(const OmbString& key, OmbAttributeValue& out) const {
    // Boxed types are tried in order; long long becomes Int64 and any other boxed type returns
    // false with out untouched.
    const OmbRef<OmbRefCnt> value = boxed(key);
    if (!value) return false;
    if (const auto* text = dynamic_cast<const OmbBoxedValue<OmbString>*>(value.get()))
        out = OmbAttributeValue(text->value());
    else if (const auto* i = dynamic_cast<const OmbBoxedValue<long long>*>(value.get()))
        out = OmbAttributeValue(static_cast<std::int64_t>(i->value()));
    else if (const auto* d = dynamic_cast<const OmbBoxedValue<double>*>(value.get()))
        out = OmbAttributeValue(d->value());
    else if (const auto* b = dynamic_cast<const OmbBoxedValue<bool>*>(value.get()))
        out = OmbAttributeValue::fromBool(b->value());
    else
        return false;
    return true;
}
