// The definitions of the attribute variable templates, for the files that
// instantiate them for a value type: the library's own types in
// attributevariable.cpp, and the visualization types (symbols) in theirs.
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/config/valueparsers.h>
#include <oecore/config/xmlserializer.h>
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>

#include <tinyxml.h>

#include <cmath>
#include <iterator>

namespace oecore::detail {

// A number from one process-wide counter, first 1.
std::uint64_t nextAttributeVariableId();

}  // namespace oecore::detail

template <class T>
void OmbKeyValueTable<T>::add(const OmbAttributeValue& key, const T& value) {
    // A table holds keys of one type: the first add fixes it and a key of another type throws
    // InconsistentKeyTypes. Adding an existing key replaces its value.
    if (keyType_ != OmbAttributeEmpty && key.type() != keyType_) OMB_THROW(InconsistentKeyTypes);
    keyType_ = key.type();
    map_[key] = value;
    // Listeners hear of every add, even one that stores an equal value.
    notifier_.notify();
}

template <class T>
bool OmbKeyValueTable<T>::remove(const OmbAttributeValue& key) {
    // Removing an absent key returns false and notifies nobody.
    if (map_.erase(key) == 0) return false;
    // An emptied table forgets its key type, so the next add may choose another one.
    if (map_.empty()) keyType_ = OmbAttributeEmpty;
    notifier_.notify();
    return true;
}

template <class T>
void OmbKeyValueTable<T>::clear() {
    map_.clear();
    keyType_ = OmbAttributeEmpty;
    // Notifies even when the table was already empty.
    notifier_.notify();
}

template <class T>
bool OmbKeyValueTable<T>::containsValue(const T& value) const {
    // A linear scan over the values, not the keys.
    for (const auto& [key, v] : map_)
        if (v == value) return true;
    return false;
}

template <class T>
bool OmbKeyValueTable<T>::tryGetValue(const OmbAttributeValue& key, T& out) const {
    // A key of the wrong type fails before any search.
    if (key.type() != keyType_) return false;
    const auto it = map_.find(key);
    if (it == map_.end()) return false;
    out = it->second;
    return true;
}

template <class T>
bool OmbKeyValueTable<T>::lookup(const OmbAttributeValue& key, T& out) const {
    if (map_.empty() || key.type() != keyType_) return false;
    if (tryGetValue(key, out)) return true;
    // Without an exact match, only int and double keys fall back; strings, atoms and bools need
    // the exact key.
    if (keyType_ != OmbAttributeInt64 && keyType_ != OmbAttributeDouble) return false;
    auto above = map_.upper_bound(key);
    // Takes the greatest key below, or the smallest key when the key is below all of them. With
    // {1:a, 5:b}: key 3 gives a, 9 gives b, 0 gives a.
    out = above == map_.begin() ? above->second : std::prev(above)->second;
    return true;
}

template <class T>
void OmbKeyValueTable<T>::getKeys(std::set<OmbAttributeValue>& keys) const {
    // Appends to keys without clearing it first.
    for (const auto& [key, value] : map_) keys.insert(key);
}

template <class T>
void OmbKeyValueTable<T>::getValues(std::vector<T>& values) const {
    // Appends in ascending key order without clearing values.
    for (const auto& [key, value] : map_) values.push_back(value);
}

// --- variables -------------------------------------------------------------------

template <class T>
OmbAttributeVariable<T>::OmbAttributeVariable() : id_(oecore::detail::nextAttributeVariableId()) {}

template <class T>
bool OmbIndirectAttributeVariable<T>::eval(const OmbReadOnlyAttributes& attributes, T& out) const {
    // Reads the attribute named by key_ and converts it with the value type's traits.
    const OmbAttributeValue* value = attributes.findValue(key_);
    if (value && OmbAttributeVariableTraits<T>::fromAttribute(*value, out)) return true;
    // A missing or unconvertible attribute falls back to the default; without one, eval fails.
    if (!default_) return false;
    out = *default_;
    return true;
}

template <class T>
const T& OmbIndirectAttributeVariable<T>::defaultValue() const {
    // Throws NoDefaultValue when none was given.
    if (!default_) OMB_THROW(NoDefaultValue);
    return *default_;
}

template <class T>
OmbKeyedAttributeVariable<T>::OmbKeyedAttributeVariable(OmbAtom key, OmbRef<Table> table, std::optional<T> defaultValue)
    : key_(key), default_(std::move(defaultValue)) {
    // Registers this variable as the table's listener and builds the fast table.
    this->table(table);
}

template <class T>
OmbKeyedAttributeVariable<T>::OmbKeyedAttributeVariable(const OmbKeyedAttributeVariable& other)
    : OmbAttributeVariable<T>(other), key_(other.key_), default_(other.default_) {
    // The copy registers itself with the same table and builds its own fast table.
    table(other.table_);
}

template <class T>
OmbKeyedAttributeVariable<T>::~OmbKeyedAttributeVariable() {
    // Leaves the table's listener list.
    if (table_) table_->notifier().removeListener(this);
}

template <class T>
void OmbKeyedAttributeVariable<T>::table(const OmbRef<Table>& table) {
    // Moves the registration from the old table to the new one; a null table is allowed and leaves
    // no fast table.
    if (table_) table_->notifier().removeListener(this);
    table_ = table;
    if (table_) table_->notifier().addListener(this);
    buildFastTable();
}

template <class T>
const T& OmbKeyedAttributeVariable<T>::defaultValue() const {
    if (!default_) OMB_THROW(NoDefaultValue);
    return *default_;
}

template <class T>
bool OmbKeyedAttributeVariable<T>::evaluate(const OmbAttributeValue& key, T& out) const {
    if (!table_) return false;
    // Int keys with a fast table index it directly, clamped at both ends like lookup. With
    // smallest_ 10 and three entries: key 11 gives fast_[1], 4 gives the front, 20 the back.
    if (!fast_.empty() && key.type() == OmbAttributeInt64) {
        const std::int64_t k = key.asInt64();
        // One past the largest key.
        const std::int64_t last = smallest_ + static_cast<std::int64_t>(fast_.size());
        out = k < smallest_ ? fast_.front() : k >= last ? fast_.back() : fast_[static_cast<std::size_t>(k - smallest_)];
        return true;
    }
    // Other key types, or tables without a fast table, use the table's own lookup.
    return table_->lookup(key, out);
}

template <class T>
bool OmbKeyedAttributeVariable<T>::eval(const OmbReadOnlyAttributes& attributes, T& out) const {
    const OmbAttributeValue* value = attributes.findValue(key_);
    // The default also covers a missing attribute or a key the table cannot resolve.
    if (value && evaluate(*value, out)) return true;
    if (!default_) return false;
    out = *default_;
    return true;
}

template <class T>
T OmbKeyedAttributeVariable<T>::lookup(int key) const {
    T out;
    // Falls back to the default, or to a value-initialized T.
    return evaluate(OmbAttributeValue(key), out) ? out : default_.value_or(T());
}

template <class T>
T OmbKeyedAttributeVariable<T>::lookup(float key) const {
    T out;
    // The float becomes a double key, so only a double-keyed table can match it.
    return evaluate(OmbAttributeValue(static_cast<double>(key)), out) ? out : default_.value_or(T());
}

template <class T>
void OmbKeyedAttributeVariable<T>::buildFastTable() {
    fast_.clear();
    // A fast table is built only for int-keyed tables with at least two entries.
    if (!table_ || table_->size() < 2 || table_->keyType() != OmbAttributeInt64) return;
    const std::int64_t smallest = table_->begin()->first.asInt64();
    const std::int64_t largest = std::prev(table_->end())->first.asInt64();
    // Spans of 65536 keys or more are not expanded: keys 0 and 70000 span 70001.
    if (largest - smallest + 1 >= 65536) return;
    std::vector<T> fast;
    fast.reserve(static_cast<std::size_t>(largest - smallest + 1));
    // Gaps take the value of the nearest key below: {1:a, 4:b} gives a, a, a, b.
    for (std::int64_t k = smallest; k <= largest; ++k) {
        T value;
        table_->lookup(OmbAttributeValue(k), value);
        fast.push_back(value);
    }
    // Built aside and swapped in, so fast_ is either empty or complete.
    fast_.swap(fast);
    smallest_ = smallest;
}

// --- configuration text -------------------------------------------------------------

namespace oecore::detail {

// The text of a key in a configuration file: atoms by name.
inline OmbString keyText(const OmbAttributeValue& key) {
    // Atoms are written by name; an empty key gives empty text.
    switch (key.type()) {
        case OmbAttributeInt64: return OmbString(std::to_string(key.asInt64()));
        case OmbAttributeDouble: return OmbAttributeVariableTraits<double>::toText(key.asDouble());
        case OmbAttributeBool: return OmbString::literal(key.asBool() ? "true" : "false");
        case OmbAttributeAtom: return OmbAtoms::name(key.asAtom());
        case OmbAttributeString: return key.asString();
        case OmbAttributeEmpty: break;
    }
    return OmbString();
}

// The element of a variable: named plainly, with its value type, placed in
// the referring element's property element (or at top level).
inline TiXmlElement* variableElement(const char* kind, const char* valueType, TiXmlElement* topLevel,
                                     TiXmlElement* parent, const char* propertyName, bool isPublic) {
    // Public is written only when true; the element is linked into the container that
    // inlineContainer gives, which owns it from then on.
    auto* element = new TiXmlElement(kind);
    element->SetAttribute("ValueType", valueType);
    if (isPublic) element->SetAttribute("Public", "true");
    OmbXmlSerializer::inlineContainer(topLevel, parent, propertyName)->LinkEndChild(element);
    return element;
}

}  // namespace oecore::detail

template <class T>
void OmbDirectAttributeVariable<T>::toXml(OmbXmlSerializer&, TiXmlElement* topLevel, TiXmlElement* parent,
                                          const char* propertyName, const char*, bool isPublic) const {
    TiXmlElement* e = oecore::detail::variableElement("DirectAttributeVariable", OmbAttributeVariableTraits<T>::name(),
                                                      topLevel, parent, propertyName, isPublic);
    e->SetAttribute("Value", OmbAttributeVariableTraits<T>::toText(value_).dataUtf8());
}

template <class T>
void OmbIndirectAttributeVariable<T>::toXml(OmbXmlSerializer&, TiXmlElement* topLevel, TiXmlElement* parent,
                                            const char* propertyName, const char*, bool isPublic) const {
    TiXmlElement* e = oecore::detail::variableElement(
        "IndirectAttributeVariable", OmbAttributeVariableTraits<T>::name(), topLevel, parent, propertyName, isPublic);
    e->SetAttribute("Key", OmbAtoms::name(key_).dataUtf8());
    // DefaultValue is written only when a default exists, which is how defaultOf tells a missing
    // default from an empty one.
    if (default_) e->SetAttribute("DefaultValue", OmbAttributeVariableTraits<T>::toText(*default_).dataUtf8());
}

template <class T>
void OmbKeyedAttributeVariable<T>::toXml(OmbXmlSerializer&, TiXmlElement* topLevel, TiXmlElement* parent,
                                         const char* propertyName, const char*, bool isPublic) const {
    // A missing or empty table has no key type, so KeyType could not be written; this throws with
    // the type's number.
    const OmbAttributeSetType keyType = table_ ? table_->keyType() : OmbAttributeEmpty;
    if (keyType == OmbAttributeEmpty)
        OMB_THROW(SerializationUnknownKeyType, OmbString(std::to_string(static_cast<int>(keyType))));
    TiXmlElement* e = oecore::detail::variableElement("KeyedAttributeVariable", OmbAttributeVariableTraits<T>::name(),
                                                      topLevel, parent, propertyName, isPublic);
    e->SetAttribute("KeyType", Omb_attributeTypeName(keyType));
    e->SetAttribute("Key", OmbAtoms::name(key_).dataUtf8());
    if (default_) e->SetAttribute("DefaultValue", OmbAttributeVariableTraits<T>::toText(*default_).dataUtf8());
    TiXmlElement* items =
        OmbXmlSerializer::propertyElement(e, "Table")->LinkEndChild(new TiXmlElement("KeyValueTable"))->ToElement();
    // Items come out in table order, that is ascending by the values' ordering.
    for (const auto& [key, value] : *table_) {
        auto* item = items->LinkEndChild(new TiXmlElement("Item"))->ToElement();
        item->SetAttribute("Key", oecore::detail::keyText(key).dataUtf8());
        item->SetAttribute("Value", OmbAttributeVariableTraits<T>::toText(value).dataUtf8());
    }
}

// Explicitly instantiates the five templates for T; expanded once per value type.
#define OMB_INSTANTIATE_ATTRIBUTE_VARIABLE(T)       \
    template class OmbKeyValueTable<T>;             \
    template class OmbAttributeVariable<T>;         \
    template class OmbDirectAttributeVariable<T>;   \
    template class OmbIndirectAttributeVariable<T>; \
    template class OmbKeyedAttributeVariable<T>;
