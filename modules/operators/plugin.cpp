// The extension module "Operators" (libOEOperators.so): buffer zones and
// the map grid generator.
#include "bufferzoneop.h"
#include "gridgenerator.h"

#include <oecore/config/xmlparser.h>

extern "C" OmbPluginInstance* CreatePluginInstance(int abiVersion) {
    if (abiVersion != OmbPluginAbiVersion) return nullptr;
    return new OmbDescribedClassesPlugin({OmbBufferZoneOp::runtimeClass(), OmbGridGenerator::runtimeClass()});
}
