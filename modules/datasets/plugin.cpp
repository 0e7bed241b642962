// The extension module "DataSets" (libOEDataSets.so): data sets read from
// files through GDAL/OGR.
#include "gdaldataset.h"
#include "ogrdataset.h"
#include "shapefiledataset.h"

#include <oecore/config/xmlparser.h>

#include <memory>
#include <vector>

namespace {

class DataSetsPlugin : public OmbPluginInstance {
public:
    void registerClasses(OmbXmlParserContext& context) override {
        for (OmbClass* record :
             {OmbOgrDataSet::runtimeClass(), OmbShapefileDataSet::runtimeClass(), OmbGdalDataSet::runtimeClass()}) {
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
    return abiVersion == OmbPluginAbiVersion ? new DataSetsPlugin : nullptr;
}
