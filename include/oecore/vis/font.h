// OmbFont ("Font"): the font a text visualizer draws with: a family found
// through fontconfig (or a font file), a size in pixels, bold and italic.
// A font string names one in a line: "DejaVu Sans 12 bold italic" (family
// words, then a size, then styles, in any case).
//
// Predefined: "Fonts.defaultFont" (DejaVu Sans, 12 pixels).
#pragma once

#include <oecore/attr/attributevariable.h>
#include <oecore/core/resourceobject.h>
#include <oecore/draw/fontface.h>

class OmbFont : public OmbResourceObject {
    OMB_DECLARE_ENGINE_CLASS()
    OMB_DESCRIBED_MEMBERS()

public:
    OmbFont() = default;
    explicit OmbFont(const OmbFontFace& face) : face_(face) {}
    OmbFont* clone() const override { return new OmbFont(*this); }

    // False, leaving out untouched, for a string without a family.
    static bool fromString(const OmbString& text, OmbFontFace& out);
    OmbString toString() const;

    const OmbFontFace& face() const noexcept { return face_; }
    OmbFontFace& face() noexcept { return face_; }

    // "Fonts.defaultFont".
    static OmbRef<OmbFont> defaultFont();
    static void createPredefined();
    static void destroyPredefined();

private:
    OmbFontFace face_;
};

// Font attribute variables ("DirectAttributeVariable<Font>" and the others):
// a font string parsed into a new font.
template <>
struct OmbAttributeVariableTraits<OmbRef<OmbFont>> {
    static const char* name() { return "Font"; }
    static bool fromAttribute(const OmbAttributeValue& value, OmbRef<OmbFont>& out);
    static OmbString toText(const OmbRef<OmbFont>& value) { return value ? value->toString() : OmbString(); }
    static bool fromText(const OmbString& text, OmbRef<OmbFont>& out);
};

extern template class OmbKeyValueTable<OmbRef<OmbFont>>;
extern template class OmbAttributeVariable<OmbRef<OmbFont>>;
extern template class OmbDirectAttributeVariable<OmbRef<OmbFont>>;
extern template class OmbIndirectAttributeVariable<OmbRef<OmbFont>>;
extern template class OmbKeyedAttributeVariable<OmbRef<OmbFont>>;
