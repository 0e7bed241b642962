// OmbDrawableHandler: the table of renderers. A renderer's module
// ("OEAntigrainDrawable" for "Software") is loaded the first time a
// drawable asks for it; its onLoad registers the creators it serves.
//
// Errors: OmbXUnknownRenderer for a value past the table,
// OmbXDirectXLoadError for the DirectX renderers and OmbXRendererLoadError
// for the others when no module serves the renderer. The reason the module
// did not load (not found where, the loader's message, another ABI) is
// logged at error level.
//
// Thread safety: every operation may be called from any thread; creation is
// serialised by the handler's lock.
#pragma once

#include <oecore/draw/drawable.h>

struct OmbBitmapDrawableParams {
    int width = 1;
    int height = 1;
    // OpenGL when not given.
    int renderer = int(OmbRenderer::OpenGL);
};

class OmbDrawableHandler {
public:
    // The creator serves the renderer from now on; the handler keeps it.
    static void registerHandler(OmbRenderer renderer, std::shared_ptr<OmbDrawableCreator> creator);
    static OmbRef<OmbBitmapDrawable> createBitmapDrawable(const OmbBitmapDrawableParams& params);
    static OmbRef<OmbBitmapDrawable> createBitmapDrawable(int width, int height, OmbRenderer renderer);
    static OmbRef<OmbExternalDrawable> createExternalDrawable(const OmbPixelBuffer& pixels, OmbRenderer renderer);
    // The creator of the renderer, loading its module when none is
    // registered; the errors above.
    static std::shared_ptr<OmbDrawableCreator> creator(int renderer);
    // The module name of a renderer ("OEAntigrainDrawable").
    static const char* moduleName(OmbRenderer renderer);
};
