// Text for the software renderer: fonts found through fontconfig and loaded
// with FreeType, text shaped with HarfBuzz (so Arabic joins and right-to-
// left runs come out in visual order), glyph outlines turned into AGG paths.
// Characters the chosen font lacks are taken, run by run, from the font
// fontconfig proposes for them.
//
// Thread safety: one thread at a time per object (each back-end has its
// own, with its own FreeType library).
#pragma once

#include <oecore/draw/fontface.h>
#include <oecore/linalg/rect.h>

#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <memory>
#include <vector>

class OmbAggText {
public:
    // One shaped glyph: its font, index, pen position (pixels, y up, from
    // the text's start), advance and size.
    struct Glyph {
        int face;
        unsigned index;
        double x, y, advance, size;
    };

    OmbAggText();
    ~OmbAggText();
    OmbAggText(const OmbAggText&) = delete;
    OmbAggText& operator=(const OmbAggText&) = delete;

    // The glyphs in visual order, left to right; texts shaped before come
    // from a cache.
    std::vector<Glyph> shape(const OmbString& text, const OmbFontFace& font);
    // Appends the glyph's outline, in pixels with y up, mapped by placement.
    void appendOutline(const Glyph& glyph, const agg::trans_affine& placement, agg::path_storage& out);
    // The ink box of shaped glyphs, y down.
    OmbRect inkBounds(const std::vector<Glyph>& glyphs);

private:
    struct Fonts;
    std::vector<Glyph> shapeAnew(const OmbString& text, const OmbFontFace& font);
    std::unique_ptr<Fonts> fonts_;
};
