/*
 * Converts engine objects into an XML configuration document and saves it as text or to a file.
 * buildDocument makes the Configuration root and calls each object's toXml; for described classes
 * Omb_describedToXml writes the non-default properties as attributes, nested property elements or
 * collections, and places every object's own element at top level. The serializer maps each object
 * to its element, so an object reached twice is written once and then referred to by
 * ResourceReference elements. It also records used names and reference pairs. writeNames must run
 * last: it names every referenced target that lacks a unique name and fills in each reference's
 * Value.
 */
#include <oecore/config/classdescription.h>
#include <oecore/config/xmlserializer.h>
#include <oecore/core/exception.h>
#include <oecore/core/replacingfile.h>
#include <oecore/core/stringbuilder.h>

#include <tinyxml.h>

#include "documentwriter.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// True when ancestor is node itself or any node on its parent chain.
bool isInside(const TiXmlNode* node, const TiXmlNode* ancestor) {
    for (; node; node = node->Parent())
        if (node == ancestor) return true;
    return false;
}

// Sets an element's Name as its first attribute, where a loaded object
// writes it too, so that saving what was loaded reproduces the same text.
void setName(TiXmlElement* element, const OmbString& name) {
    // TinyXML appends new attributes at the end, so all the other attributes are taken off and put
    // back after Name, keeping their order: <A X="1" Name="n"/> becomes <A Name="m" X="1"/>.
    std::vector<std::pair<std::string, std::string>> others;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
        if (std::string_view(a->Name()) != "Name") others.emplace_back(a->Name(), a->Value());
    for (const auto& [attribute, value] : others) element->RemoveAttribute(attribute);
    element->RemoveAttribute("Name");
    element->SetAttribute("Name", name.dataUtf8());
    for (const auto& [attribute, value] : others) element->SetAttribute(attribute, value);
}

}  // namespace

// Called twice per described object, and the later call overwrites the map entry. A missing or
// empty name is not recorded. A name already in usedNames_ marks the element colliding, so
// writeNames renames it if it is referenced.
void OmbXmlSerializer::addObject(const OmbEngineObject* object, TiXmlElement* element) {
    written_[object] = element;
    const char* name = element->Attribute("Name");
    if (!name || !*name) return;
    if (!usedNames_.insert(OmbString(name)).second) colliding_.insert(element);
}

TiXmlElement* OmbXmlSerializer::find(const OmbEngineObject* object) const {
    const auto it = written_.find(object);
    return it == written_.end() ? nullptr : it->second;
}

// referenceElement may be null; buildDocument passes null to demand a name for a saved object that
// nothing refers to.
void OmbXmlSerializer::addReference(TiXmlElement* referenceElement, TiXmlElement* targetElement) {
    references_.emplace_back(referenceElement, targetElement);
}

// Drops every pair whose reference element is element itself or lies inside it; pairs with a null
// reference are kept.
void OmbXmlSerializer::removeReference(TiXmlElement* element) {
    std::erase_if(references_, [element](const auto& r) { return r.first && isInside(r.first, element); });
}

// Targets keep a non-empty name unless it collided. Otherwise they get tag plus counter: two
// unnamed Brush targets become Brush0 and Brush1, skipping any name already used. A target
// referenced twice is named at its first pair and skipped at the second.
void OmbXmlSerializer::writeNames() {
    for (const auto& [reference, target] : references_) {
        const char* name = target->Attribute("Name");
        if (name && *name && !colliding_.count(target)) continue;
        const std::string tag = target->Value();
        // Counters only grow: every lower candidate was found taken before.
        for (int& counter = nextCounter_[tag];; ++counter) {
            OmbString candidate(tag + std::to_string(counter));
            if (usedNames_.insert(candidate).second) {
                setName(target, candidate);
                // Cleared so later pairs with the same target keep the new name.
                colliding_.erase(target);
                break;
            }
        }
    }
    // A second pass, so every reference copies its target's final name; null references have no
    // element to fill.
    for (const auto& [reference, target] : references_)
        if (reference) reference->SetAttribute("Value", target->Attribute("Name"));
}

// The tag joins parent and property, as in "Pen.Color". LinkEndChild gives the new element to the
// parent, which owns it from then on.
TiXmlElement* OmbXmlSerializer::propertyElement(TiXmlElement* parent, const char* propertyName) {
    const std::string tag = std::string(parent->Value()) + "." + propertyName;
    return parent->LinkEndChild(new TiXmlElement(tag))->ToElement();
}

// Value stays empty until writeNames sets it, or predefinedToXml overwrites it.
TiXmlElement* OmbXmlSerializer::addReferenceElement(TiXmlElement* topLevel, TiXmlElement* parent,
                                                    const char* propertyName) {
    auto* reference = new TiXmlElement("ResourceReference");
    reference->SetAttribute("Value", "");
    inlineContainer(topLevel, parent, propertyName)->LinkEndChild(reference);
    return reference;
}

// A null parent means a top-level object, written straight into topLevel. An empty property name,
// as for collection items, uses parent itself.
TiXmlElement* OmbXmlSerializer::inlineContainer(TiXmlElement* topLevel, TiXmlElement* parent,
                                                const char* propertyName) {
    if (!parent) return topLevel;
    return propertyName && *propertyName ? propertyElement(parent, propertyName) : parent;
}

// Returns true when the caller must not write a full element. A predefined object becomes a
// reference marked Predefined with its predefined name; it is not added to references_, so
// writeNames leaves it alone. An object already written gets a reference only when it has a
// parent; at top level only its Public flag is added.
bool OmbXmlSerializer::predefinedToXml(const OmbEngineObject& object, TiXmlElement* topLevel, TiXmlElement* parent,
                                       const char* propertyName, bool isPublic) {
    if (!object.predefinedName().empty()) {
        TiXmlElement* reference = addReferenceElement(topLevel, parent, propertyName);
        reference->SetAttribute("Predefined", "true");
        reference->SetAttribute("Value", object.predefinedName().dataUtf8());
        return true;
    }
    TiXmlElement* existing = find(&object);
    if (!existing) return false;
    if (parent) addReference(addReferenceElement(topLevel, parent, propertyName), existing);
    if (isPublic) existing->SetAttribute("Public", "true");
    return true;
}

void OmbXmlSerializer::saveStringProperty(TiXmlElement* element, const char* name, const OmbString& value) {
    element->SetAttribute(name, value.dataUtf8());
}

void OmbXmlSerializer::saveUInt32Property(TiXmlElement* element, const char* name, std::uint32_t value) {
    element->SetAttribute(name, std::to_string(value).c_str());
}

void OmbXmlSerializer::saveInt64Property(TiXmlElement* element, const char* name, std::int64_t value) {
    element->SetAttribute(name, std::to_string(value).c_str());
}

void OmbXmlSerializer::saveUInt64Property(TiXmlElement* element, const char* name, std::uint64_t value) {
    element->SetAttribute(name, std::to_string(value).c_str());
}

void OmbXmlSerializer::saveDoubleProperty(TiXmlElement* element, const char* name, double value) {
    OmbStringBuilder text;
    text << OmbFormat::real(value);
    element->SetAttribute(name, text.str().dataUtf8());
}

// Writes one described object: a reference at its place under parent, and its own element at top
// level. The element is filled from the class description's non-default properties, and nested
// objects recurse through toXml with this element as parent. A class without a description writes
// an element with no properties.
void Omb_describedToXml(const OmbEngineObject& object, OmbXmlSerializer& serializer, TiXmlElement* topLevel,
                        TiXmlElement* parent, const char* propertyName, const char*, bool isPublic) {
    if (serializer.predefinedToXml(object, topLevel, parent, propertyName, isPublic)) return;
    const OmbClassDescription* description = OmbClassDescription::of(object.myRuntimeClass());
    // Owned here until it joins the document: a property that fails to write
    // must not leak it.
    std::unique_ptr<TiXmlElement> owned(new TiXmlElement(object.myRuntimeClassName()));
    TiXmlElement* element = owned.get();
    if (parent) {
        // An empty Name placeholder becomes the first attribute, so a Name written by a property
        // stays first, and writeNames fills it if it stays empty.
        element->SetAttribute("Name", "");
        serializer.addReference(OmbXmlSerializer::addReferenceElement(topLevel, parent, propertyName), element);
    }
    // Registered before the properties are written, so that a property that
    // leads back to this object refers to it instead of writing it again.
    serializer.addObject(&object, element);
    for (const OmbPropertyDescription* p :
         description ? description->properties() : std::vector<const OmbPropertyDescription*>()) {
        // Default values are left out; feature-only properties are written only in IncludeFeatures
        // mode.
        if (p->isDefault(object)) continue;
        if (p->onlyWithFeatures() && serializer.mode() != OmbSaveMode::IncludeFeatures) continue;
        switch (p->kind()) {
            case OmbPropertyDescription::Kind::Simple:
                element->SetAttribute(p->name(), p->text(object).dataUtf8());
                break;
            case OmbPropertyDescription::Kind::Object:
                // With element as parent, the nested object writes its reference inside a
                // "Tag.Property" element and its own element at top level.
                p->object(object)->toXml(serializer, topLevel, element, p->name(), "", false);
                break;
            case OmbPropertyDescription::Kind::Collection: {
                // Items go under an element named by the property's type name inside
                // "Tag.Property". With an empty property name, each item's reference sits directly
                // in that list.
                TiXmlElement* list = OmbXmlSerializer::propertyElement(element, p->name());
                TiXmlElement* items = list->LinkEndChild(new TiXmlElement(p->typeName().dataUtf8()))->ToElement();
                const OmbRef<OmbEngineObjectVec> held = p->object(object)->getMyChildObjects();
                for (const OmbRef<OmbEngineObject>& item : *held)
                    item->toXml(serializer, topLevel, items, "", "", false);
                break;
            }
        }
    }
    // After the properties, where a loaded object writes it too.
    if (isPublic) element->SetAttribute("Public", "true");
    // Names given through properties are noted now that they are written.
    serializer.addObject(&object, element);
    // Linked last, so every object it refers to precedes it at top level.
    topLevel->LinkEndChild(owned.release());
}

namespace oecore::detail {

void buildDocument(const std::vector<const OmbEngineObject*>& objects, const OmbString& ns, OmbSaveMode mode,
                   const OmbString& comment, TiXmlDocument& document) {
    // The comment, when given, comes before the XML declaration.
    if (!comment.empty()) document.LinkEndChild(new TiXmlComment(comment.dataUtf8()));
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("Configuration");
    root->SetAttribute("Namespace", ns.dataUtf8());
    root->SetAttribute("Version", "5.4.0.3");
    root->SetAttribute("xmlns", OmbXmlSerializer::formatNamespace);
    document.LinkEndChild(root);
    OmbXmlSerializer serializer(mode);
    for (const OmbEngineObject* object : objects) {
        // Predefined objects are found by name, so they get no element.
        if (!object->predefinedName().empty()) continue;
        // Used to see whether toXml added a top-level element when the serializer has no record of
        // the object, as with a toXml that never calls addObject.
        const TiXmlNode* before = root->LastChild();
        object->toXml(serializer, root, nullptr, "", "", true);
        // A saved object is written after what it refers to, as the last
        // element at top level (whichever toXml wrote it); it gets a name so
        // that, public, it can be found again after loading.
        TiXmlElement* own = serializer.find(object);
        if (!own && root->LastChild() != before) own = root->LastChild()->ToElement();
        // A null reference forces writeNames to name the element.
        if (own) serializer.addReference(nullptr, own);
    }
    serializer.writeNames();
}

void writeDocument(const TiXmlDocument& document, const OmbString& fileName) {
    // Written to a temporary of its own beside the target and renamed over
    // it, so that a failed save never leaves a half-written file behind.
    OmbReplacingFile file(fileName);
    // No temporary means nothing to open; both cases throw the same open error.
    std::FILE* out = file.created() ? std::fopen(file.path().c_str(), "wb") : nullptr;
    if (!out) OMB_THROW(GenericException, OmbString("Failed to open file ") + fileName + OmbString(" for writing"));
    const bool written = document.SaveFile(out);
    // Closed even when SaveFile failed; a close failure counts, because buffered data is only
    // written out then.
    const bool closed = std::fclose(out) == 0;
    // commit runs only after a full write; on any failure the temporary is removed by
    // OmbReplacingFile's destructor.
    if (!written || !closed || !file.commit())
        OMB_THROW(GenericException, OmbString("Failed to write file ") + fileName);
}

// The file name's stem gives the namespace: "dir/Scene.xml" gives "Scene".
OmbString namespaceOfFile(const OmbString& fileName) {
    return OmbString(std::filesystem::path(std::string(fileName.view())).stem().string());
}

}  // namespace oecore::detail

// Builds the same document as the file overload, with the namespace "Memory", and prints it to a
// string.
OmbString OmbEngineObject::save(OmbSaveMode mode) const {
    TiXmlDocument document;
    oecore::detail::buildDocument({this}, OmbString::literal("Memory"), mode, saveComment(), document);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return OmbString(printer.CStr());
}

void OmbEngineObject::save(const OmbString& fileName, OmbSaveMode mode) const {
    TiXmlDocument document;
    oecore::detail::buildDocument({this}, oecore::detail::namespaceOfFile(fileName), mode, saveComment(), document);
    oecore::detail::writeDocument(document, fileName);
}
