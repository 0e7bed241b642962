// The extension module "Operators" (libOEOperators.so): buffer zones and
// the map grid generator.
#include "bufferzoneop.h"
#include "gridgenerator.h"

#include <oecore/config/xmlparser.h>

#include <memory>
#include <vector>

namespace {

class OperatorsPlugin : public OmbPluginInstance {
public:
    void registerClasses(OmbXmlParserContext& context) override {
        for (OmbClass* record : {OmbBufferZoneOp::runtimeClass(), OmbGridGenerator::runtimeClass()}) {
            metaData_.push_back(OmbClassDescription::of(record)->metaData());
            context.registerClass(metaData_.back().get());
        }
    }
    void unregisterClasses(OmbXmlParserContext& context) override {
        for (const std::unique_ptr<ClassMetaData>& metaData : metaData_) context.unregisterClass(metaData.get());
        metaData_.clear();
    }

private:
    std::vector<std::unique_ptr<ClassMetaData>> metaData_;
};

}  // namespace

extern "C" OmbPluginInstance* CreatePluginInstance(int abiVersion) {
    return abiVersion == OmbPluginAbiVersion ? new OperatorsPlugin : nullptr;
}
