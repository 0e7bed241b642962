/*
 * Holds the public objects of a loaded configuration, and the typed parameters a load can refer
 * to. Constructors and fromString pass a file or text to OmbXmlParser through OmbRuntime; copyFrom
 * then takes the loaded configuration's public objects, default namespace and comment. A .mpx map
 * package is instead loaded through an entry point in the DataSets module. Constructor loads of
 * non-package files hold a static mutex. Lookups search the public-object map by name, and
 * savePublicObjects writes every public engine object into one document.
 */
#include <oecore/config/boxedvalue.h>
#include <oecore/config/configuration.h>
#include <oecore/config/resourceresolver.h>
#include <oecore/config/valueparsers.h>
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/core/runtime.h>
#include <oecore/core/stringbuilder.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <utility>

#include <tinyxml.h>

#include "documentwriter.h"
#include "pluginloader.h"

OMB_DEFINE_ENGINE_CLASS(OmbConfiguration, OmbEngineObject, "Configuration", 0)
OMB_DEFINE_ENGINE_CLASS(OmbConfigurationParameters, OmbEngineObject, "ConfigurationParameters", 0)

std::mutex OmbConfiguration::mutex_;

// Signed integers are stored boxed as long long, so they share one type with small unsigned
// values.
void OmbConfigurationParameters::add(const OmbString& key, std::int64_t value) {
    values_[key] = OmbBoxedValue<long long>::box(value);
}

// Unsigned values that fit in long long stay integers; larger ones become doubles, so
// 18446744073709551615 is stored as about 1.8446744073709552e19 and loses its low digits.
void OmbConfigurationParameters::add(const OmbString& key, unsigned long value) {
    if (std::in_range<long long>(value))
        values_[key] = OmbBoxedValue<long long>::box(static_cast<long long>(value));
    else
        values_[key] = OmbBoxedValue<double>::box(static_cast<double>(value));
}

void OmbConfigurationParameters::add(const OmbString& key, double value) {
    values_[key] = OmbBoxedValue<double>::box(value);
}

void OmbConfigurationParameters::add(const OmbString& key, bool value) {
    values_[key] = OmbBoxedValue<bool>::box(value);
}

void OmbConfigurationParameters::add(const OmbString& key, const OmbString& value) {
    values_[key] = OmbBoxedValue<OmbString>::box(value);
}

// Returns a null reference when the key was never added.
OmbRef<OmbRefCnt> OmbConfigurationParameters::boxed(const OmbString& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? OmbRef<OmbRefCnt>() : it->second;
}

// False when the key is absent or when boxedValueText cannot render the boxed value as text.
bool OmbConfigurationParameters::get(const OmbString& key, OmbString& out) const {
    const OmbRef<OmbRefCnt> value = boxed(key);
    return value && boxedValueText(*value, out);
}

OmbRef<OmbConfiguration> OmbRuntime::loadFile(const OmbString& fileName,
                                              const OmbRef<OmbConfigurationParameters>& parameters,
                                              OmbDataSetInitialization dataSetInitialization,
                                              const OmbRef<OmbResourceResolver>& resolver) {
    return OmbXmlParser::loadFile(fileName, parameters, dataSetInitialization, resolver);
}

OmbRef<OmbConfiguration> OmbRuntime::loadString(const OmbString& text,
                                                const OmbRef<OmbConfigurationParameters>& parameters,
                                                OmbDataSetInitialization dataSetInitialization,
                                                const OmbRef<OmbResourceResolver>& resolver) {
    return OmbXmlParser::loadString(text, parameters, dataSetInitialization, resolver);
}

// Throws when the runtime is not initialized. The extension test is exact, so only a lowercase
// ".mpx" takes the map-package path; any other file is parsed as XML.
OmbConfiguration::OmbConfiguration(const OmbString& fileName, OmbDataSetInitialization datasetInitialization,
                                   const OmbRef<OmbResourceResolver>& resolver) {
    if (!OmbRuntime::isInitialized()) OMB_THROW(OmbravelEngineNotInitialized);
    const std::string extension = std::filesystem::path(std::string(fileName.view())).extension().string();
    if (extension == ".mpx") {
        loadMapPackage(fileName, resolver);
        return;
    }
    // The lock is held across the whole parse and copy; the map-package path above returns before
    // taking it.
    std::lock_guard lock(mutex_);
    copyFrom(*OmbRuntime::loadFile(fileName, OmbRef<OmbConfigurationParameters>(), datasetInitialization, resolver));
}

OmbConfiguration::OmbConfiguration(const OmbString& fileName, const OmbRef<OmbConfigurationParameters>& params,
                                   OmbDataSetInitialization datasetInitialization,
                                   const OmbRef<OmbResourceResolver>& resolver) {
    if (!OmbRuntime::isInitialized()) OMB_THROW(OmbravelEngineNotInitialized);
    std::lock_guard lock(mutex_);
    copyFrom(*OmbRuntime::loadFile(fileName, params, datasetInitialization, resolver));
}

// Only these three members are taken from the loaded configuration.
void OmbConfiguration::copyFrom(const OmbConfiguration& loaded) {
    publicObjects_ = loaded.publicObjects_;
    defaultNamespace_ = loaded.defaultNamespace_;
    comment_ = loaded.comment_;
}

// Map packages are opened by the data-set module.
void OmbConfiguration::loadMapPackage(const OmbString& fileName, const OmbRef<OmbResourceResolver>& resolver) {
    // A resource resolver is refused for map packages, since the package loader takes only a file
    // name.
    if (resolver)
        OMB_THROW(GenericException, OmbString::literal("You cannot specify a resource resolver when loading a "
                                                       "configuration from a map package."));
    using Load = OmbConfiguration* (*)(const char* fileName);
    OmbString reasons;
    // The symbol is looked up only when the module opens. A module that fails to open and a
    // missing entry point both give the same error.
    void* module = oecore::detail::openModule(pluginLibName(OmbString::literal("DataSets")), reasons);
    const auto load = module ? reinterpret_cast<Load>(dlsym(module, "LoadConfigurationFromMapPackage")) : nullptr;
    if (!load)
        OMB_THROW(GenericException, OmbString::literal("Could not find LoadConfigurationFromMapPackage entry point."));
    const OmbRef<OmbConfiguration> loaded(load(fileName.dataUtf8()));
    // A null result from the entry point is reported with the file name.
    if (!loaded)
        OMB_THROW(GenericException, Omb_formatMessage("Could not load map configuration from %1%.", {fileName}));
    copyFrom(*loaded);
}

OmbRef<OmbConfiguration> OmbConfiguration::fromString(const OmbString& text,
                                                      const OmbRef<OmbConfigurationParameters>& params,
                                                      OmbDataSetInitialization datasetInitialization,
                                                      const OmbRef<OmbResourceResolver>& resolver) {
    // Unlike the constructors, this path takes no lock and returns the parser's configuration
    // directly.
    if (!OmbRuntime::isInitialized()) OMB_THROW(OmbravelEngineNotInitialized);
    return OmbRuntime::loadString(text, params, datasetInitialization, resolver);
}

OmbRef<OmbConfiguration> OmbConfiguration::fromString(const OmbString& text,
                                                      OmbDataSetInitialization datasetInitialization,
                                                      const OmbRef<OmbResourceResolver>& resolver) {
    return fromString(text, OmbRef<OmbConfigurationParameters>(), datasetInitialization, resolver);
}

// Always throws: a configuration cannot be written as an object inside another configuration.
void OmbConfiguration::toXml(OmbXmlSerializer&, TiXmlElement*, TiXmlElement*, const char*, const char*, bool) const {
    OMB_THROW(GenericException, OmbString::literal("Can't save a Configuration instance to a new Configuration; try "
                                                   "saving the objects inside the configuration instead."));
}

// Tries the exact name first, then the name under the default namespace: with default namespace
// "Maps", "Road" tries "Road" and then "Maps.Road". Returns null when neither is found or when the
// found object is not an engine object.
OmbRef<OmbEngineObject> OmbConfiguration::getPublicObject(const OmbString& name) const {
    auto it = publicObjects_.find(name);
    if (it == publicObjects_.end()) it = publicObjects_.find(defaultNamespace_ + OmbString::literal(".") + name);
    if (it == publicObjects_.end()) return OmbRef<OmbEngineObject>();
    return omb_dynamic_cast<OmbEngineObject>(it->second);
}

// Exact name only, with no default-namespace fallback, and returns objects of any type.
OmbRef<OmbRefCnt> OmbConfiguration::getAny(const OmbString& name) const {
    const auto it = publicObjects_.find(name);
    return it == publicObjects_.end() ? OmbRef<OmbRefCnt>() : it->second;
}

// Names come in the map's iteration order.
OmbRef<OmbVec<OmbString>> OmbConfiguration::publicNames() const {
    OmbRef<OmbVec<OmbString>> names(new OmbVec<OmbString>);
    for (const auto& [name, object] : publicObjects_) names->add(name);
    return names;
}

// Public entries that are not engine objects are left out.
OmbRef<OmbEngineObjectVec> OmbConfiguration::publicObjects() const {
    OmbRef<OmbEngineObjectVec> objects(new OmbEngineObjectVec);
    for (const auto& [name, object] : publicObjects_)
        if (const OmbRef<OmbEngineObject> engineObject = omb_dynamic_cast<OmbEngineObject>(object))
            objects->add(engineObject);
    return objects;
}

// An existing entry with the same name is replaced.
void OmbConfiguration::add(const OmbString& name, const OmbRef<OmbRefCnt>& object) { publicObjects_[name] = object; }

// The object is dereferenced directly, so it must not be null.
void OmbConfiguration::save(const OmbString& fileName, const OmbRef<OmbEngineObject>& object, OmbSaveMode mode) {
    object->save(fileName, mode);
}

OmbString OmbConfiguration::save(const OmbRef<OmbEngineObject>& object, OmbSaveMode mode) { return object->save(mode); }

// Only public engine objects are written; the document namespace is derived from the target file
// name, and the configuration's comment is carried into the document.
void OmbConfiguration::savePublicObjects(const OmbString& fileName, OmbSaveMode mode) const {
    const OmbRef<OmbEngineObjectVec> objects = publicObjects();
    std::vector<const OmbEngineObject*> list;
    for (const OmbRef<OmbEngineObject>& object : *objects) list.push_back(object.get());
    TiXmlDocument document;
    oecore::detail::buildDocument(list, oecore::detail::namespaceOfFile(fileName), mode, comment_, document);
    oecore::detail::writeDocument(document, fileName);
}
