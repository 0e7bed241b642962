// The module's entry: registers the software renderer.
#include <oecore/core/exception.h>
#include <oecore/draw/drawablehandler.h>

#include "aggbackend.h"

namespace {

// Gives the software back-end to bitmap and external drawables; asking for a window drawable
// throws NotImplemented.
class AggCreator : public OmbDrawableCreator {
public:
    std::unique_ptr<OmbDrawableBackend> createBitmapDrawable(OmbBitmapDrawable&) override {
        return std::make_unique<OmbAggBackend>();
    }
    std::unique_ptr<OmbDrawableBackend> createWindowDrawable(OmbWindowDrawable&) override {
        OMB_THROW(NotImplemented, "Drawing into native windows");
    }
    std::unique_ptr<OmbDrawableBackend> createExternalDrawable(OmbExternalDrawable&) override {
        return std::make_unique<OmbAggBackend>();
    }
};

}  // namespace

// Exported by name for the module loader.
extern "C" __attribute__((visibility("default"))) bool onLoad(int abiVersion) {
    // A host built against another ABI version gets false, and no handler is registered.
    if (abiVersion != OmbDrawableAbiVersion) return false;
    // From here on, drawables asking for the Software renderer get back-ends from AggCreator.
    OmbDrawableHandler::registerHandler(OmbRenderer::Software, std::make_shared<AggCreator>());
    return true;
}
