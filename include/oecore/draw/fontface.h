// OmbFontFace: the font a drawable draws text with, found through
// fontconfig by family and style, or given as a font file. Characters the
// font lacks are drawn from another installed font that has them (Arabic,
// CJK), as fontconfig chooses.
#pragma once

#include <oecore/core/string.h>

struct OmbFontFace {
    OmbString family = OmbString::literal("DejaVu Sans");
    // A TrueType/OpenType file to use instead of the family.
    OmbString file;
    // The em size in pixels.
    double size = 12;
    bool bold = false;
    bool italic = false;
};
