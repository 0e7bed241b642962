/*
 * Loads symbols from image files, SVG files or inline SVG text and hands them out as images at a
 * requested scale. fromString picks the kind from the text and shares one symbol per path or text
 * through a process-wide cache. Raster symbols read their file once through GDAL and keep
 * resampled copies per scale, while SVG symbols render each scale through librsvg into a Cairo
 * surface. A predefined dot is drawn in code, then created and destroyed through the runtime's
 * registration hooks, and destroying it also empties the cache.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/log.h>
#include <oecore/core/runtime.h>
#include <oecore/vis/symbol.h>

#include <cairo.h>
#include <gdal.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>

OMB_DEFINE_ENGINE_CLASS(OmbSymbol, OmbResourceObject, "Symbol", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSymbol)
OMB_DEFINE_ENGINE_CLASS(OmbRasterSymbol, OmbSymbol, "RasterSymbol", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbRasterSymbol)
OMB_DEFINE_ENGINE_CLASS(OmbSvgSymbol, OmbSymbol, "SvgSymbol", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbSvgSymbol)

OMB_DESCRIBE_CLASS(OmbSymbol) {}

OMB_DESCRIBE_CLASS(OmbRasterSymbol) {
    d.property<OmbString>(
        "FileName", [](const OmbRasterSymbol& s) { return s.fileName(); },
        [](OmbRasterSymbol& s, const OmbString& v) { s.fileName(v); });
}

OMB_DESCRIBE_CLASS(OmbSvgSymbol) {
    d.property<OmbString>(
        "FileName", [](const OmbSvgSymbol& s) { return s.fileName(); },
        [](OmbSvgSymbol& s, const OmbString& v) { s.fileName(v); });
    d.property<OmbString>(
        "Svg", [](const OmbSvgSymbol& s) { return s.svgText(); },
        [](OmbSvgSymbol& s, const OmbString& v) { s.svgText(v); });
}

namespace {

namespace fs = std::filesystem;

// Pictures past this many pixels a side are refused as symbols.
constexpr int largestSide = 4096;

const char* const prefix = "IndirectAttributeVariable<Symbol>: ";

void failedToLoad(const OmbString& text) {
    OmbLog::error(OmbString(prefix) + "failed to load the image file specified by string attribute \"" + text + "\".");
}

// One map from a normalized path or an inline SVG text to its symbol, guarded by its mutex and
// built on first use through a function-local static.
struct Cache {
    std::mutex lock;
    std::map<std::string, OmbRef<OmbSymbol>> symbols;
};

Cache& cache() {
    static Cache c;
    return c;
}

OmbRef<OmbSymbol> predefinedDot;

[[maybe_unused]] const bool registered =
    (OmbRuntime::registerPredefinedClass(OmbRuntime::PredefinedClass::Symbols, OmbSymbol::createPredefined,
                                         OmbSymbol::destroyPredefined),
     true);

// A picture read through GDAL: grey, grey and alpha, RGB, RGBA or a
// palette; null when it cannot be read.
std::shared_ptr<const OmbImage> readPicture(const std::string& path) {
    GDALAllRegister();
    const GDALDatasetH file = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!file) return {};
    const int width = GDALGetRasterXSize(file), height = GDALGetRasterYSize(file), bands = GDALGetRasterCount(file);
    std::shared_ptr<OmbImage> picture;
    // A picture must have 1 to 4 bands and sides from 1 to largestSide; anything else yields null.
    if (width > 0 && height > 0 && width <= largestSide && height <= largestSide && bands >= 1 && bands <= 4) {
        const std::size_t count = std::size_t(width) * std::size_t(height);
        std::vector<std::vector<std::uint8_t>> channels(std::size_t(bands), std::vector<std::uint8_t>(count, 0));
        bool read = true;
        for (int b = 0; b < bands && read; ++b)
            read = GDALRasterIO(GDALGetRasterBand(file, b + 1), GF_Read, 0, 0, width, height, channels[b].data(), width,
                                height, GDT_Byte, 0, 0) == CE_None;
        // Only a single-band picture can use a palette. Each byte then indexes the table, and a
        // missing entry becomes transparent.
        const GDALColorTableH palette = bands == 1 ? GDALGetRasterColorTable(GDALGetRasterBand(file, 1)) : nullptr;
        if (read) {
            picture = std::make_shared<OmbImage>(width, height);
            for (std::size_t i = 0; i < count; ++i) {
                OmbColor c;
                if (palette) {
                    const GDALColorEntry* e = GDALGetColorEntry(palette, channels[0][i]);
                    c = e ? OmbColor(std::uint8_t(e->c1), std::uint8_t(e->c2), std::uint8_t(e->c3), std::uint8_t(e->c4))
                          : OmbColor(0, 0, 0, 0);
                } else if (bands <= 2) {
                    // One band is grey with full alpha, and two bands take alpha from the second.
                    // Three bands are RGB with alpha 255, and four take alpha from the fourth.
                    c = OmbColor(channels[0][i], channels[0][i], channels[0][i], bands == 2 ? channels[1][i] : 255);
                } else {
                    c = OmbColor(channels[0][i], channels[1][i], channels[2][i], bands == 4 ? channels[3][i] : 255);
                }
                // Pixels are stored row by row: with width 10, index 23 lands at x 3, y 2.
                picture->setPixel(int(i % std::size_t(width)), int(i / std::size_t(width)), c);
            }
        }
    }
    // The dataset is closed on every path after a successful open, including refused sizes and
    // failed reads.
    GDALClose(file);
    return picture;
}

// The picture resampled by a scale (nearest cells).
std::shared_ptr<const OmbImage> scaled(const OmbImage& picture, double scale) {
    // Both sides are rounded and kept from 1 to largestSide: a 10-pixel side at scale 0.5 gives 5,
    // and at 0.01 it still gives 1.
    const int width = std::clamp(int(std::lround(picture.width * scale)), 1, largestSide);
    const int height = std::clamp(int(std::lround(picture.height * scale)), 1, largestSide);
    auto out = std::make_shared<OmbImage>(width, height);
    for (int y = 0; y < height; ++y) {
        const int from = std::min(picture.height - 1, int(y * double(picture.height) / height));
        for (int x = 0; x < width; ++x) {
            // Each output cell copies the 4 bytes of the source cell its position maps to: at half
            // size, x 3 reads source x 6.
            const int across = std::min(picture.width - 1, int(x * double(picture.width) / width));
            std::copy_n(&picture.pixels[(std::size_t(from) * std::size_t(picture.width) + std::size_t(across)) * 4], 4,
                        &out->pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 4]);
        }
    }
    return out;
}

bool isInlineSvg(const std::string& text) { return text.rfind("<svg", 0) == 0 || text.rfind("<?xml", 0) == 0; }

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

// --- OmbSymbol --------------------------------------------------------------------

OmbRef<OmbSymbol> OmbSymbol::fromString(const OmbString& original) {
    // The key for a file is its absolute, lexically normalized path, so different spellings of one
    // path share a symbol; a failure in absolute sets the error code instead of throwing.
    const std::string text = trimmed(original.view());
    std::string key = text;
    if (!isInlineSvg(text)) {
        std::error_code error;
        key = fs::absolute(text, error).lexically_normal().string();
    }
    Cache& c = cache();
    {
        const std::lock_guard<std::mutex> guard(c.lock);
        // The lock is released before the symbol is built, so building happens outside it.
        if (const auto it = c.symbols.find(key); it != c.symbols.end()) return it->second;
    }
    OmbRef<OmbSymbol> symbol;
    // The extension is lowercased, so .PNG and .png are treated alike.
    std::string extension = fs::path(text).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char ch) { return char(std::tolower(ch)); });
    if (isInlineSvg(text)) {
        OmbRef<OmbSvgSymbol> svg(new OmbSvgSymbol);
        svg->svgText(OmbString(text));
        symbol = svg;
    } else if (extension == ".svg") {
        OmbRef<OmbSvgSymbol> svg(new OmbSvgSymbol);
        svg->fileName(OmbString(key));
        symbol = svg;
    } else if (extension == ".bmp" || extension == ".gif" || extension == ".jif" || extension == ".jpeg" ||
               extension == ".jpg" || extension == ".png" || extension == ".tif" || extension == ".tiff") {
        OmbRef<OmbRasterSymbol> raster(new OmbRasterSymbol);
        raster->fileName(OmbString(key));
        symbol = raster;
    } else {
        // Text with an unknown extension is logged and not cached, so each later call logs again.
        const std::string reason = extension.empty() ? "No file extension found, while expecting"
                                                     : "File extension was " + extension + " but expected";
        OmbLog::error(OmbString(prefix) + "failed to interpret the string attribute \"" + original +
                      "\" as the filename for a symbol. " + OmbString(reason) +
                      " .bmp, .gif, .jif, .jpeg, .jpg, .png, .svg, .tif or .tiff.");
        return {};
    }
    symbol->source(original);
    const std::lock_guard<std::mutex> guard(c.lock);
    // emplace keeps an entry that another caller inserted meanwhile and returns that one, so all
    // callers with one key end up holding the same symbol.
    return c.symbols.emplace(key, symbol).first->second;
}

void OmbSymbol::clearCache() {
    Cache& c = cache();
    const std::lock_guard<std::mutex> guard(c.lock);
    c.symbols.clear();
}

OmbRef<OmbSymbol> OmbSymbol::dot() {
    // Creates the dot when it is asked for before the runtime made it, or after destroyPredefined
    // cleared it.
    if (predefinedDot) return predefinedDot;
    createPredefined();
    return predefinedDot;
}

void OmbSymbol::createPredefined() {
    // A disc of 3.5 pixels in a white ring to 5.5, four by four samples a pixel.
    constexpr int size = 11;
    auto picture = std::make_shared<OmbImage>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int inner = 0, outer = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) {
                    // The centre is at 5.5 on both axes; each pixel counts how many of its 16
                    // sample points fall within 3.5 and within 5.5 of it.
                    const double r = std::hypot(x + (sx + 0.5) / 4 - size / 2.0, y + (sy + 0.5) / 4 - size / 2.0);
                    inner += r <= 3.5, outer += r <= 5.5;
                }
            const double ring = (outer - inner) / 16.0, disc = inner / 16.0;
            const double alpha = ring + disc;
            // alpha is the share of samples inside the outer circle, and the grey blends 255 for
            // ring samples with 40 for disc samples by their shares. A pixel fully inside the disc
            // comes out grey 40 and opaque.
            const double value = alpha > 0 ? 255 * ring / alpha + 40 * disc / alpha : 0;
            picture->setPixel(x, y,
                              OmbColor(std::uint8_t(value), std::uint8_t(value), std::uint8_t(value),
                                       std::uint8_t(std::lround(255 * alpha))));
        }
    // The dot is built from an in-memory picture, so it reads no file, and it is registered under
    // Symbols.dot.
    predefinedDot = OmbRef<OmbSymbol>(new OmbRasterSymbol(picture));
    predefinedDot->name(OmbString("dot"));
    OmbRuntime::registerPredefined(OmbString("Symbols.dot"), OmbRef<OmbEngineObject>(predefinedDot));
}

void OmbSymbol::destroyPredefined() {
    predefinedDot.reset();
    clearCache();
}

// --- OmbRasterSymbol --------------------------------------------------------------

OmbRasterSymbol::OmbRasterSymbol(std::shared_ptr<const OmbImage> picture)
    : picture_(std::move(picture)), tried_(true) {}

// The other symbol's mutex is held while its lazily loaded picture and flag are copied; the
// per-scale copies are not carried over.
OmbRasterSymbol::OmbRasterSymbol(const OmbRasterSymbol& other) : OmbSymbol(other), fileName_(other.fileName_) {
    const std::lock_guard<std::mutex> guard(other.lock_);
    picture_ = other.picture_;
    tried_ = other.tried_;
}

// A new file name discards the picture and every scaled copy, and clears tried_ so the next
// request reads the file again.
void OmbRasterSymbol::fileName(const OmbString& name) {
    const std::lock_guard<std::mutex> guard(lock_);
    fileName_ = name;
    picture_.reset();
    scaled_.clear();
    tried_ = false;
}

std::shared_ptr<const OmbImage> OmbRasterSymbol::picture() const {
    const std::lock_guard<std::mutex> guard(lock_);
    // tried_ makes the read happen once, whether it succeeds or not. A failure is logged once,
    // naming the source text when there is one.
    if (!tried_) {
        tried_ = true;
        picture_ = readPicture(std::string(fileName_.view()));
        if (!picture_) failedToLoad(source().empty() ? fileName_ : source());
    }
    return picture_;
}

std::shared_ptr<const OmbImage> OmbRasterSymbol::image(double scale, OmbPoint& hotSpot) const {
    // picture takes the lock itself and returns before the lock below is taken, since one thread
    // cannot lock a std::mutex twice.
    std::shared_ptr<const OmbImage> p = picture();
    // A missing picture, or a scale that is zero, negative, NaN or infinite, gives null.
    if (!p || !(scale > 0) || !std::isfinite(scale)) return {};
    // Scale 1 returns the loaded picture itself; other scales are resampled once and kept by scale
    // value.
    if (scale != 1) {
        const std::lock_guard<std::mutex> guard(lock_);
        std::shared_ptr<const OmbImage> resampled = scaled_.find(scale);
        if (!resampled) {
            resampled = scaled(*p, scale);
            scaled_.add(scale, resampled);
        }
        p = resampled;
    }
    hotSpot = OmbPoint(p->width / 2.0, p->height / 2.0);
    return p;
}

// --- OmbSvgSymbol -----------------------------------------------------------------

OmbSvgSymbol::OmbSvgSymbol(const OmbSvgSymbol& other)
    : OmbSymbol(other), fileName_(other.fileName_), svgText_(other.svgText_) {}

// Changing the file or the text drops every rendered scale and clears failed_, so a source that
// failed before is tried again.
void OmbSvgSymbol::fileName(const OmbString& name) {
    const std::lock_guard<std::mutex> guard(lock_);
    fileName_ = name;
    drawn_.clear();
    failed_ = false;
}

void OmbSvgSymbol::svgText(const OmbString& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    svgText_ = text;
    drawn_.clear();
    failed_ = false;
}

std::shared_ptr<const OmbImage> OmbSvgSymbol::image(double scale, OmbPoint& hotSpot) const {
    if (!(scale > 0) || !std::isfinite(scale)) return {};
    const std::lock_guard<std::mutex> guard(lock_);
    // failed_ makes a failed load return null at once, without logging again.
    if (failed_) return {};
    if (std::shared_ptr<const OmbImage> drawn = drawn_.find(scale)) {
        hotSpot = OmbPoint(drawn->width / 2.0, drawn->height / 2.0);
        return drawn;
    }
    GError* error = nullptr;
    // Inline text is used whenever it is non-empty; the file name is read only otherwise.
    RsvgHandle* handle = svgText_.empty()
                             ? rsvg_handle_new_from_file(std::string(fileName_.view()).c_str(), &error)
                             : rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svgText_.view().data()),
                                                         svgText_.view().size(), &error);
    double width = 0, height = 0;
    std::shared_ptr<OmbImage> picture;
    // A handle without a positive intrinsic size in pixels renders nothing and counts as a
    // failure.
    if (handle && rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 && height > 0) {
        // Sides are rounded up and clamped to 1 through largestSide: 10.2 pixels at scale 2 gives
        // 21.
        const int w = std::clamp(int(std::ceil(width * scale)), 1, largestSide);
        const int h = std::clamp(int(std::ceil(height * scale)), 1, largestSide);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        const RsvgRectangle viewport{0, 0, double(w), double(h)};
        if (rsvg_handle_render_document(handle, cr, &viewport, &error)) {
            cairo_surface_flush(surface);
            picture = std::make_shared<OmbImage>(w, h);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            // Cairo's pixels are premultiplied 32-bit words 0xAARRGGBB.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t word;
                    // memcpy reads the word in native byte order, as Cairo stores it; the channels
                    // are written out as red, green, blue and alpha without change.
                    std::memcpy(&word, data + std::ptrdiff_t(y) * stride + x * 4, 4);
                    std::uint8_t* out = &picture->pixels[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                    out[0] = std::uint8_t(word >> 16), out[1] = std::uint8_t(word >> 8), out[2] = std::uint8_t(word),
                    out[3] = std::uint8_t(word >> 24);
                }
        }
        // The context and surface are freed whether or not rendering succeeded, as are the error
        // and handle below.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    if (error) g_error_free(error);
    if (handle) g_object_unref(handle);
    // With no picture, the symbol is marked failed and logs once, naming the source, else the file
    // name or the words inline SVG.
    if (!picture) {
        failed_ = true;
        failedToLoad(source().empty() ? (svgText_.empty() ? fileName_ : OmbString("inline SVG")) : source());
        return {};
    }
    drawn_.add(scale, picture);
    hotSpot = OmbPoint(picture->width / 2.0, picture->height / 2.0);
    return picture;
}
