// The extension module "DataSets" (libOEDataSets.so): data sets read from
// files through GDAL/OGR.
#include "gdaldataset.h"
#include "ogrdataset.h"
#include "shapefiledataset.h"

#include <oecore/config/xmlparser.h>

extern "C" OmbPluginInstance* CreatePluginInstance(int abiVersion) {
    if (abiVersion != OmbPluginAbiVersion) return nullptr;
    return new OmbDescribedClassesPlugin(
        {OmbOgrDataSet::runtimeClass(), OmbShapefileDataSet::runtimeClass(), OmbGdalDataSet::runtimeClass()});
}
