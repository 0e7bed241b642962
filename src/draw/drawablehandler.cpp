/*
 * Keeps one drawable creator per renderer. A slot is filled by registerHandler, or on first
 * request by loading the renderer's module, whose onLoad is expected to register. Every access
 * holds a recursive mutex, because onLoad runs while creator() holds the lock and may register on
 * the same thread. The create functions make sure a creator exists, throwing if it does not,
 * before they build and initialise a drawable.
 */
#include <oecore/core/exception.h>
#include <oecore/core/log.h>
#include <oecore/draw/drawablehandler.h>

#include <dlfcn.h>

#include <array>
#include <mutex>

#include "../config/pluginloader.h"

namespace {

// Renderer values 0 to 6 are accepted, and each indexes one slot.
constexpr int rendererCount = 7;

struct Table {
    std::recursive_mutex lock;
    std::array<std::shared_ptr<OmbDrawableCreator>, rendererCount> creators;
};

// A function-local static, built on first use.
Table& table() {
    static Table t;
    return t;
}

// Loads the renderer's module and lets it register; logs why it could not.
void loadModule(OmbRenderer renderer) {
    const OmbString module = OmbString::literal(OmbDrawableHandler::moduleName(renderer));
    OmbString reasons;
    void* handle = oecore::detail::openModule(module, reasons);
    if (!handle) {
        OmbLog::error(OmbString("Renderer module ") + module + " did not load:" + reasons);
        return;
    }
    // A module loaded without an onLoad entry point is only logged.
    const auto onLoad = reinterpret_cast<OmbDrawableOnLoadFunction>(dlsym(handle, "onLoad"));
    if (!onLoad) {
        OmbLog::error(OmbString("Renderer module ") + module + " has no onLoad function");
        return;
    }
    // A false return is reported as a version mismatch. Every failure here is only logged, and
    // creator() then throws because the slot is still empty.
    if (!onLoad(OmbDrawableAbiVersion))
        OmbLog::error(OmbString("Renderer module ") + module +
                      " was built for another version of OECore (drawable ABI " +
                      OmbString(std::to_string(OmbDrawableAbiVersion)) + " expected)");
}

}  // namespace

const char* OmbDrawableHandler::moduleName(OmbRenderer renderer) {
    switch (renderer) {
        // Each plain renderer shares a module with its software variant.
        case OmbRenderer::Software: return "OEAntigrainDrawable";
        case OmbRenderer::Gdi:
        case OmbRenderer::GdiSoftware: return "OEGdiDrawable";
        case OmbRenderer::OpenGL:
        case OmbRenderer::OpenGLSoftware: return "OEOpenGLDrawable";
        case OmbRenderer::DirectX:
        case OmbRenderer::DirectXSoftware: return "OEDirectXDrawable";
    }
    // Returned for a value outside the listed enumerators.
    return "";
}

void OmbDrawableHandler::registerHandler(OmbRenderer renderer, std::shared_ptr<OmbDrawableCreator> creator) {
    if (int(renderer) < 0 || int(renderer) >= rendererCount)
        OMB_THROW(UnknownRenderer, OmbString(std::to_string(int(renderer))));
    Table& t = table();
    const std::lock_guard<std::recursive_mutex> guard(t.lock);
    t.creators[std::size_t(renderer)] = std::move(creator);
}

std::shared_ptr<OmbDrawableCreator> OmbDrawableHandler::creator(int value) {
    if (value < 0 || value >= rendererCount) OMB_THROW(UnknownRenderer, OmbString(std::to_string(value)));
    const auto renderer = OmbRenderer(value);
    Table& t = table();
    const std::lock_guard<std::recursive_mutex> guard(t.lock);
    // A reference into the table, so a creator registered during loadModule is seen on the next
    // line.
    std::shared_ptr<OmbDrawableCreator>& creator = t.creators[std::size_t(value)];
    if (!creator) loadModule(renderer);
    if (creator) return creator;
    // DirectX renderers get their own error; every other renderer gets RendererLoadError with its
    // name.
    if (renderer == OmbRenderer::DirectX || renderer == OmbRenderer::DirectXSoftware) OMB_THROW(DirectXLoadError);
    OMB_THROW(RendererLoadError, OmbEnumNames<OmbRenderer>::description().toName(value));
}

OmbRef<OmbBitmapDrawable> OmbDrawableHandler::createBitmapDrawable(const OmbBitmapDrawableParams& params) {
    // The lock is held across the check and the construction. Because it is recursive, creator()
    // can take it again.
    const std::lock_guard<std::recursive_mutex> guard(table().lock);
    // The result is discarded. The call is there to throw early, before construction, when the
    // renderer cannot be loaded.
    creator(params.renderer);
    OmbRef<OmbBitmapDrawable> drawable(
        new OmbBitmapDrawable(params.width, params.height, OmbRenderer(params.renderer)));
    drawable->initialize();
    return drawable;
}

OmbRef<OmbBitmapDrawable> OmbDrawableHandler::createBitmapDrawable(int width, int height, OmbRenderer renderer) {
    OmbBitmapDrawableParams params;
    params.width = width, params.height = height, params.renderer = int(renderer);
    return createBitmapDrawable(params);
}

OmbRef<OmbExternalDrawable> OmbDrawableHandler::createExternalDrawable(const OmbPixelBuffer& pixels,
                                                                       OmbRenderer renderer) {
    const std::lock_guard<std::recursive_mutex> guard(table().lock);
    creator(int(renderer));
    // Returned already initialised, so the backend exists and the renderer is frozen.
    OmbRef<OmbExternalDrawable> drawable(new OmbExternalDrawable(pixels, renderer));
    drawable->initialize();
    return drawable;
}
