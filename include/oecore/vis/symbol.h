// Symbols: pictures placed on points by symbol visualizers.
//
//   OmbRasterSymbol ("RasterSymbol")  an image file (PNG, JPEG, GIF, BMP,
//                                     TIFF) read through GDAL; its hot
//                                     spot is its centre
//   OmbSvgSymbol ("SvgSymbol")        an SVG file or inline SVG text, drawn
//                                     through librsvg at each scale asked
//
// A symbol string ("harbour.svg", "buoy.png", or "<svg ...>...</svg>")
// parses into a symbol through OmbSymbol::fromString, which keeps what it
// made in a process-wide cache by the string; strings that name no usable
// file are logged at error level and give none. Files load on first use;
// one that does not load is logged once and draws nothing.
//
// Predefined: "Symbols.dot", a dark dot ringed in white, 11 pixels across.
//
// Thread safety: symbols may be drawn from any number of threads.
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/core/resourceobject.h>
#include <oecore/draw/image.h>
#include <oecore/linalg/point.h>

#include <map>
#include <memory>
#include <mutex>

class OmbSymbol : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    // The picture at a scale (1: its own size), or null when it cannot be
    // drawn; the hot spot is the pixel that sits on the point, in pixels
    // from the picture's top left.
    virtual std::shared_ptr<const OmbImage> image(double scale, OmbPoint& hotSpot) const = 0;

    // The string the symbol was parsed from; empty for others.
    const OmbString& source() const noexcept { return source_; }

    // The symbol a string names, from the cache when parsed before; null
    // (having logged why) when it names none.
    static OmbRef<OmbSymbol> fromString(const OmbString& text);
    static void clearCache();

    static OmbRef<OmbSymbol> dot();
    static void createPredefined();
    static void destroyPredefined();

protected:
    OmbSymbol() = default;
    OmbSymbol(const OmbSymbol& other) = default;
    void source(const OmbString& text) { source_ = text; }

    // The pictures made for the last few scales, so that each scale is
    // drawn or resampled once; the owner locks around it.
    class PicturesByScale {
    public:
        std::shared_ptr<const OmbImage> find(double scale) const {
            const auto it = pictures_.find(scale);
            return it == pictures_.end() ? nullptr : it->second;
        }
        void add(double scale, std::shared_ptr<const OmbImage> picture) {
            if (pictures_.size() >= 16) pictures_.clear();
            pictures_[scale] = std::move(picture);
        }
        void clear() { pictures_.clear(); }

    private:
        std::map<double, std::shared_ptr<const OmbImage>> pictures_;
    };

private:
    OmbString source_;
};

class OmbRasterSymbol : public OmbSymbol {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbRasterSymbol() = default;
    explicit OmbRasterSymbol(std::shared_ptr<const OmbImage> picture);
    OmbRasterSymbol(const OmbRasterSymbol& other);
    OmbRasterSymbol* clone() const override { return new OmbRasterSymbol(*this); }

    const OmbString& fileName() const noexcept { return fileName_; }
    void fileName(const OmbString& name);
    std::shared_ptr<const OmbImage> image(double scale, OmbPoint& hotSpot) const override;

private:
    std::shared_ptr<const OmbImage> picture() const;

    OmbString fileName_;
    mutable std::mutex lock_;
    mutable std::shared_ptr<const OmbImage> picture_;
    mutable bool tried_ = false;
    mutable PicturesByScale scaled_;
};

class OmbSvgSymbol : public OmbSymbol {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbSvgSymbol() = default;
    OmbSvgSymbol(const OmbSvgSymbol& other);
    OmbSvgSymbol* clone() const override { return new OmbSvgSymbol(*this); }

    // A file, or the SVG text itself.
    const OmbString& fileName() const noexcept { return fileName_; }
    void fileName(const OmbString& name);
    const OmbString& svgText() const noexcept { return svgText_; }
    void svgText(const OmbString& text);
    std::shared_ptr<const OmbImage> image(double scale, OmbPoint& hotSpot) const override;

private:
    OmbString fileName_;
    OmbString svgText_;
    mutable std::mutex lock_;
    mutable PicturesByScale drawn_;
    mutable bool failed_ = false;
};

// Symbol attribute variables ("DirectAttributeVariable<Symbol>" and the
// others): the attribute's string parsed by OmbSymbol::fromString; a string
// that names no symbol leaves the variable at its default.
template <>
struct OmbAttributeVariableTraits<OmbRef<OmbSymbol>> {
    static const char* name() { return "Symbol"; }
    static bool fromAttribute(const OmbAttributeValue& value, OmbRef<OmbSymbol>& out);
    static OmbString toText(const OmbRef<OmbSymbol>& value) { return value ? value->source() : OmbString(); }
    static bool fromText(const OmbString& text, OmbRef<OmbSymbol>& out);
};

extern template class OmbKeyValueTable<OmbRef<OmbSymbol>>;
extern template class OmbAttributeVariable<OmbRef<OmbSymbol>>;
extern template class OmbDirectAttributeVariable<OmbRef<OmbSymbol>>;
extern template class OmbIndirectAttributeVariable<OmbRef<OmbSymbol>>;
extern template class OmbKeyedAttributeVariable<OmbRef<OmbSymbol>>;
