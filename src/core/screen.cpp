/*
 * Works out the screen DPI: each axis starts from a given system value, and then an environment
 * variable may replace it. If either result is not positive, both axes fall back to fallbackDpi
 * and an error is logged. The values used are always logged. instance builds one shared screen
 * from the fixed Linux value on first use.
 */
#include <oecore/core/log.h>
#include <oecore/core/screen.h>
#include <oecore/core/stringutils.h>

#include <string>

namespace {

constexpr std::int64_t linuxSystemDpi = 96;
constexpr std::int64_t fallbackDpi = 96;

// A non-empty variable replaces dpi with what atoi64 makes of it.
void override(const char* variable, std::int64_t& dpi) {
    const OmbString value = OmbStringUtils::getEnvironmentVariable(OmbString::literal(variable));
    if (!value.empty()) dpi = OmbStringUtils::atoi64(value);
}

OmbString number(std::int64_t n) { return OmbString(std::to_string(n)); }

}  // namespace

OmbScreen OmbScreen::fromSystem() { return OmbScreen(linuxSystemDpi, linuxSystemDpi); }

const OmbScreen& OmbScreen::instance() {
    static const OmbScreen screen = fromSystem();
    return screen;
}

OmbScreen::OmbScreen(std::int64_t systemDpiX, std::int64_t systemDpiY) : dpiX_(systemDpiX), dpiY_(systemDpiY) {
    override("OMBRAVEL_ENGINE_5_DPI_X", dpiX_);
    override("OMBRAVEL_ENGINE_5_DPI_Y", dpiY_);
    // X set to 144 with Y unset gives (144, 96). X set to -1 gives (96, 96), dropping any Y
    // override.
    if (dpiX_ <= 0 || dpiY_ <= 0) {
        OmbLog::error("Unable to get screen resolution from system, using default value.");
        dpiX_ = dpiY_ = fallbackDpi;
    }
    // The system values are logged only when they were not positive; with fromSystem's 96 this
    // line is skipped.
    if (systemDpiX <= 0 || systemDpiY <= 0)
        OmbLog::info(Omb_formatMessage("System screen resolution (X, Y): (%1%, %2%) DPI.",
                                       {number(systemDpiX), number(systemDpiY)}));
    OmbLog::info(Omb_formatMessage("Used screen resolution (X, Y): (%1%, %2%) DPI.", {number(dpiX_), number(dpiY_)}));
}
