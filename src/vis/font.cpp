/*
 * Describes a font's family, file, size, bold and italic properties to the class-description
 * system, all stored in its face. It also converts a face to and from a text form of family words
 * followed by a size and style words. A predefined default font is created and released through
 * callbacks registered with the runtime, and defaultFont returns it.
 */
#include <oecore/config/classdescription.h>
#include <oecore/core/exception.h>
#include <oecore/core/runtime.h>
#include <oecore/vis/font.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

OMB_DEFINE_ENGINE_CLASS(OmbFont, OmbResourceObject, "Font", 0)
OMB_DEFINE_DESCRIBED_MEMBERS(OmbFont)

OMB_DESCRIBE_CLASS(OmbFont) {
    d.property<OmbString>(
        "Family", [](const OmbFont& f) { return f.face().family; },
        [](OmbFont& f, const OmbString& v) { f.face().family = v; });
    d.property<OmbString>(
        "FileName", [](const OmbFont& f) { return f.face().file; },
        [](OmbFont& f, const OmbString& v) { f.face().file = v; });
    d.property<double>(
        "Size", [](const OmbFont& f) { return f.face().size; },
        [](OmbFont& f, double v) {
            // The negated comparison rejects NaN as well as zero and negatives, so only sizes in
            // (0, 4096] are stored.
            if (!(v > 0) || v > 4096) OMB_THROW(IllegalArgument, "Font.Size must lie above 0 and up to 4096 pixels");
            f.face().size = v;
        },
        12.0);
    d.property<bool>(
        "Bold", [](const OmbFont& f) { return f.face().bold; }, [](OmbFont& f, bool v) { f.face().bold = v; }, false);
    d.property<bool>(
        "Italic", [](const OmbFont& f) { return f.face().italic; }, [](OmbFont& f, bool v) { f.face().italic = v; },
        false);
}

namespace {

OmbRef<OmbFont> predefinedDefault;

// The comma expression makes the registration run during static initialisation of this file,
// before any code can ask for predefined fonts.
[[maybe_unused]] const bool registered =
    (OmbRuntime::registerPredefinedClass(OmbRuntime::PredefinedClass::Fonts, OmbFont::createPredefined,
                                         OmbFont::destroyPredefined),
     true);

std::string lower(std::string text) {
    // Passing each char through unsigned char keeps std::tolower away from negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

}  // namespace

// Words are peeled from the end while they are styles or a size, comparing case-insensitively, but
// the family keeps its original case. For "Open Sans 14 Bold", "bold" sets bold, "14" sets the
// size and "sans" stops the loop, giving family "Open Sans". With "A 12 14", 14 is read first and
// 12 then overwrites it.
bool OmbFont::fromString(const OmbString& text, OmbFontFace& out) {
    std::istringstream in{std::string(text.view())};
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    OmbFontFace face;
    // Styles and a size from the end; what is left names the family.
    while (!words.empty()) {
        const std::string last = lower(words.back());
        char* end = nullptr;
        const double size = std::strtod(last.c_str(), &end);
        if (last == "bold") {
            face.bold = true;
        } else if (last == "italic" || last == "oblique") {
            face.italic = true;
        } else if (last == "regular" || last == "normal") {
        } else if (end && *end == '\0' && size > 0 && size <= 4096) {
            face.size = size;
        } else {
            break;
        }
        words.pop_back();
    }
    // Text made only of sizes and styles, or empty text, returns false and leaves out untouched.
    if (words.empty()) return false;
    std::string family = words[0];
    for (std::size_t i = 1; i < words.size(); ++i) family += " " + words[i];
    face.family = OmbString(family);
    out = face;
    return true;
}

OmbString OmbFont::toString() const {
    std::ostringstream out;
    // Writes a face such as "Arial 12 bold", in the order fromString reads back.
    out << face_.family.view() << " " << face_.size << (face_.bold ? " bold" : "") << (face_.italic ? " italic" : "");
    return OmbString(out.str());
}

// Before createPredefined runs or after destroyPredefined, each call hands out a fresh,
// unregistered font.
OmbRef<OmbFont> OmbFont::defaultFont() { return predefinedDefault ? predefinedDefault : OmbRef<OmbFont>(new OmbFont); }

void OmbFont::createPredefined() {
    predefinedDefault = OmbRef<OmbFont>(new OmbFont);
    predefinedDefault->name(OmbString("defaultFont"));
    OmbRuntime::registerPredefined(OmbString("Fonts.defaultFont"), OmbRef<OmbEngineObject>(predefinedDefault));
}

void OmbFont::destroyPredefined() { predefinedDefault.reset(); }
