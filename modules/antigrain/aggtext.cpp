/*
 * Turns a UTF-8 text and a font description into positioned glyphs and their outlines for the AGG
 * back-end, using fontconfig to find font files, FreeType to load faces and outlines, and HarfBuzz
 * to shape. shape answers from a cache of shaped texts or calls shapeAnew, which splits the text
 * into runs of one face each, choosing a fallback face per missing character, and shapes each run
 * with a pen position carried across runs. appendOutline fetches each glyph's cached outline,
 * moves it to the glyph's position and the caller's placement, and flattens its curves into the
 * caller's path; inkBounds does the same to measure. The Fonts object holds all FreeType and
 * HarfBuzz state and every cache, and has no lock of its own.
 */
#include "aggtext.h"

#include <oecore/core/log.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <agg_bounding_rect.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <hb-ft.h>
#include <hb.h>

#include <cctype>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

namespace {

// Decodes UTF-8; malformed bytes read as U+FFFD.
std::vector<std::pair<char32_t, unsigned>> codepoints(std::string_view text) {
    std::vector<std::pair<char32_t, unsigned>> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; any other lead byte, such as a stray continuation byte, gets 0 and
        // is marked bad.
        const int length = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3 : byte >> 3 == 30 ? 4 : 0;
        // The payload bits of the lead byte; each continuation byte then adds six bits. For
        // example C3 A9 starts at 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
        char32_t c = length == 1 ? byte : length == 2 ? byte & 0x1F : length == 3 ? byte & 0x0F : byte & 0x07;
        // A sequence cut off by the end of the text is bad, so the loop below never reads past the
        // end.
        bool good = length > 0 && i + std::size_t(length) <= text.size();
        for (int k = 1; good && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + std::size_t(k)]);
            // Each continuation byte must have the form 10xxxxxx.
            good = next >> 6 == 2;
            c = (c << 6) | (next & 0x3F);
        }
        // The second value is the byte offset where the character starts, which shapeAnew hands to
        // HarfBuzz as run bounds.
        out.emplace_back(good ? c : U'\uFFFD', unsigned(i));
        // After a bad sequence only one byte is skipped, so decoding resumes at the next byte,
        // which may itself start a valid character.
        i += good ? std::size_t(length) : 1;
    }
    return out;
}

// fontconfig's answer for a family and style, optionally one that has a
// character; the file and face index, or an empty file.
std::pair<std::string, int> matchFont(const OmbFontFace& font, char32_t needed) {
    // fontconfig's default configuration is used by every thread that shapes, so each match is
    // made under this one process-wide lock.
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(std::string(font.family.view()).c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // With a needed character the match must cover it; this is how fallback faces for missing
    // characters are found.
    if (needed) {
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, needed);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
    }
    // Fills in configured and default values before matching, as FcFontMatch expects of its
    // pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::pair<std::string, int> found;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        found.first = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &found.second);
        FcChar8* family = nullptr;
        // Only the primary lookup warns: a fallback for a character is expected to come from
        // another family.
        if (!needed && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            FcStrCmpIgnoreCase(family, reinterpret_cast<const FcChar8*>(std::string(font.family.view()).c_str())) != 0)
            OmbLog::warning(OmbString("Font family \"") + font.family + "\" is not installed; drawing with \"" +
                            OmbString(reinterpret_cast<const char*>(family)) + "\" instead.");
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

struct OutlineSink {
    agg::path_storage* path;
    const agg::trans_affine* placement;
    // FreeType gives outline points in 26.6 fixed point, so dividing by 64 yields pixels, which
    // are then mapped through the placement.
    void point(const FT_Vector* v, double& x, double& y) const {
        x = v->x / 64.0, y = v->y / 64.0;
        placement->transform(&x, &y);
    }
};

int moveTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    double x, y;
    sink->point(to, x, y);
    // Closes the previous contour before a new one starts, so each contour reaches the rasteriser
    // closed; the last one is closed by the caller after decomposition.
    sink->path->close_polygon();
    sink->path->move_to(x, y);
    // Returning 0 lets FT_Outline_Decompose continue; a nonzero value would stop it.
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    double x, y;
    sink->point(to, x, y);
    sink->path->line_to(x, y);
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    double cx, cy, x, y;
    sink->point(control, cx, cy);
    sink->point(to, x, y);
    sink->path->curve3(cx, cy, x, y);
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* sink = static_cast<OutlineSink*>(user);
    double x1, y1, x2, y2, x, y;
    sink->point(c1, x1, y1);
    sink->point(c2, x2, y2);
    sink->point(to, x, y);
    sink->path->curve4(x1, y1, x2, y2, x, y);
    return 0;
}

}  // namespace

// A face number is an index into faces, and -1 stands for no face.
struct OmbAggText::Fonts {
    FT_Library library = nullptr;
    struct Face {
        FT_Face face;
        hb_font_t* shaper;
    };
    std::vector<Face> faces;
    // Each file and face index maps to its number, including -1 for a file that failed, so a bad
    // file is tried and reported only once.
    std::map<std::pair<std::string, int>, int> byFile;
    // (family, bold, italic, needed character or 0) to a face number, -1 for none.
    std::map<std::tuple<std::string, bool, bool, char32_t>, int> matched;
    // Outlines by face, glyph index and size in 1/64 pixel; an empty optional marks a glyph
    // without an outline, so it is not loaded again.
    std::map<std::tuple<int, unsigned, long>, std::optional<agg::path_storage>> outlines;
    // Shaped texts by text and font.
    std::map<std::tuple<std::string, std::string, std::string, double, bool, bool>, std::vector<OmbAggText::Glyph>>
        shaped;

    ~Fonts() {
        // Each shaper was created with its own reference to its face, so both the HarfBuzz font
        // and the FreeType face are released.
        for (Face& f : faces) {
            hb_font_destroy(f.shaper);
            FT_Done_Face(f.face);
        }
        if (library) FT_Done_FreeType(library);
    }

    int open(const std::pair<std::string, int>& file) {
        if (file.first.empty()) return -1;
        if (const auto it = byFile.find(file); it != byFile.end()) return it->second;
        FT_Face face = nullptr;
        int number = -1;
        if (library && FT_New_Face(library, file.first.c_str(), file.second, &face) == 0) {
            faces.push_back({face, hb_ft_font_create_referenced(face)});
            number = int(faces.size() - 1);
        } else {
            OmbLog::warning(OmbString("Cannot open the font file ") + OmbString(file.first));
        }
        byFile[file] = number;
        return number;
    }

    // The face for the font, or for a character it lacks.
    int faceFor(const OmbFontFace& font, char32_t needed) {
        // A font that names its own file uses face 0 of that file for the primary lookup;
        // fallbacks for missing characters still go through fontconfig by family.
        if (!font.file.empty() && !needed) return open({std::string(font.file.view()), 0});
        const auto key = std::make_tuple(std::string(font.family.view()), font.bold, font.italic, needed);
        if (const auto it = matched.find(key); it != matched.end()) return it->second;
        // Failed matches are cached as -1 as well.
        return matched[key] = open(matchFont(font, needed));
    }

    // Glyph index 0 is FreeType's missing glyph, so a character counts as present only when it has
    // a real glyph in the face.
    bool has(int face, char32_t c) const { return face >= 0 && FT_Get_Char_Index(faces[std::size_t(face)].face, c); }

    // A glyph's outline at its size, in pixels with y up from its origin;
    // null for a glyph without one. Kept for the next texts.
    agg::path_storage* outline(const OmbAggText::Glyph& glyph) {
        // Sizes are keyed at 1/64 pixel, FreeType's own precision; for example 13 pixels keys as
        // 832.
        const auto key = std::make_tuple(glyph.face, glyph.index, std::lround(glyph.size * 64));
        if (const auto it = outlines.find(key); it != outlines.end()) return it->second ? &*it->second : nullptr;
        // The cache is emptied whole once it reaches 20000 entries; pointers returned earlier then
        // dangle, so callers use them at once.
        if (outlines.size() >= 20000) outlines.clear();
        // A face is shared across sizes, and loading scales to its current size, so the size is
        // set before every load.
        size(glyph.face, glyph.size);
        FT_Face face = faces[std::size_t(glyph.face)].face;
        // The entry is created before loading, so a failed load stays recorded as empty.
        std::optional<agg::path_storage>& stored = outlines[key];
        // Unhinted outlines keep their true shape under any placement or rotation; NO_BITMAP makes
        // FreeType load outlines instead of embedded bitmaps.
        if (FT_Load_Glyph(face, glyph.index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            return nullptr;
        stored.emplace();
        const agg::trans_affine identity;
        OutlineSink sink{&*stored, &identity};
        const FT_Outline_Funcs funcs{moveTo, lineTo, conicTo, cubicTo, 0, 0};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &sink);
        stored->close_polygon();
        return &*stored;
    }

    void size(int face, double pixels) {
        // At 72 dpi one point is one pixel, so the pixel size goes straight in as 26.6 fixed
        // point; HarfBuzz is told the scale changed so its advances follow.
        FT_Set_Char_Size(faces[std::size_t(face)].face, 0, FT_F26Dot6(pixels * 64), 72, 72);
        hb_ft_font_changed(faces[std::size_t(face)].shaper);
    }
};

OmbAggText::OmbAggText() : fonts_(std::make_unique<Fonts>()) {
    // Without a library every open fails with a warning and every text shapes to no glyphs.
    if (FT_Init_FreeType(&fonts_->library) != 0) fonts_->library = nullptr;
}

OmbAggText::~OmbAggText() = default;

std::vector<OmbAggText::Glyph> OmbAggText::shape(const OmbString& text, const OmbFontFace& font) {
    const auto key = std::make_tuple(std::string(text.view()), std::string(font.family.view()),
                                     std::string(font.file.view()), font.size, font.bold, font.italic);
    if (const auto it = fonts_->shaped.find(key); it != fonts_->shaped.end()) return it->second;
    // Emptied whole at 4096 texts; results are returned by value, so clearing does not affect
    // callers.
    if (fonts_->shaped.size() >= 4096) fonts_->shaped.clear();
    return fonts_->shaped[key] = shapeAnew(text, font);
}

std::vector<OmbAggText::Glyph> OmbAggText::shapeAnew(const OmbString& text, const OmbFontFace& font) {
    std::vector<Glyph> glyphs;
    // Sizes past what any screen shows are refused rather than rasterised.
    if (!(font.size > 0) || font.size > 4096) return glyphs;
    const std::string_view utf8 = text.view();
    const auto chars = codepoints(utf8);
    const int primary = fonts_->faceFor(font, 0);
    // Each character's face: the font's own, or the fallback for it; spaces
    // and ASCII punctuation stay with the run they are in, so that a
    // right-to-left sentence is shaped as one run.
    std::vector<int> faceOf(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i].first;
        // Neutral means ASCII and neither letter nor digit: spaces, punctuation and control
        // characters.
        const bool neutral = c < 0x80 && !std::isalnum(int(c));
        if (i > 0 && neutral && fonts_->has(faceOf[i - 1], c))
            faceOf[i] = faceOf[i - 1];
        else
            faceOf[i] = fonts_->has(primary, c) || primary < 0 ? primary : fonts_->faceFor(font, c);
    }
    std::size_t start = 0;
    double penX = 0;
    while (start < chars.size()) {
        const int face = faceOf[start];
        std::size_t end = start + 1;
        while (end < chars.size() && faceOf[end] == face) ++end;
        // Characters without a face yield no glyphs and no advance.
        if (face >= 0) {
            fonts_->size(face, font.size);
            hb_buffer_t* buffer = hb_buffer_create();
            const unsigned from = chars[start].second;
            const unsigned to = end < chars.size() ? chars[end].second : unsigned(utf8.size());
            // The whole text goes in with the run as the item range, so HarfBuzz sees neighbouring
            // characters as context while shaping only the run.
            hb_buffer_add_utf8(buffer, utf8.data(), int(utf8.size()), from, int(to - from));
            // Direction, script and language are guessed from the run's content.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(fonts_->faces[std::size_t(face)].shaper, buffer, nullptr, 0);
            unsigned count = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
            for (unsigned i = 0; i < count; ++i) {
                // Positions come in 26.6 fixed point; x is the pen position across all runs plus
                // the glyph's own offset, so runs follow each other along one baseline.
                glyphs.push_back({face, info[i].codepoint, penX + position[i].x_offset / 64.0,
                                  position[i].y_offset / 64.0, position[i].x_advance / 64.0, font.size});
                penX += position[i].x_advance / 64.0;
            }
            hb_buffer_destroy(buffer);
        }
        start = end;
    }
    return glyphs;
}

void OmbAggText::appendOutline(const Glyph& glyph, const agg::trans_affine& placement, agg::path_storage& out) {
    agg::path_storage* curves = fonts_->outline(glyph);
    if (!curves) return;
    // The glyph's offset from the text origin is applied first, then the caller's placement.
    agg::trans_affine at = agg::trans_affine_translation(glyph.x, glyph.y) * placement;
    agg::conv_transform<agg::path_storage> placed(*curves, at);
    // Curves are flattened into line segments here, so the output path holds only straight
    // segments.
    agg::conv_curve<agg::conv_transform<agg::path_storage>> flat(placed);
    out.concat_path(flat);
}

OmbRect OmbAggText::inkBounds(const std::vector<Glyph>& glyphs) {
    agg::path_storage path;
    // y down, as on the surface.
    const agg::trans_affine flip = agg::trans_affine_scaling(1, -1);
    for (const Glyph& glyph : glyphs) appendOutline(glyph, flip, path);
    double x1, y1, x2, y2;
    // A text with no outlined glyphs, such as an empty one or one of spaces only, has no bounds.
    if (path.total_vertices() == 0 || !agg::bounding_rect_single(path, 0, &x1, &y1, &x2, &y2))
        return OmbRect::invalid();
    // Bounds are relative to the text origin on the baseline, in pixels.
    return OmbRect(x1, y1, x2, y2);
}
