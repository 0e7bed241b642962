// A renderer module built for another version of the library: it serves
// the "Gdi" renderer, but only for an ABI version no library has.
#include <oecore/draw/drawablehandler.h>

extern "C" __attribute__((visibility("default"))) bool onLoad(int abiVersion) {
    return abiVersion == OmbDrawableAbiVersion + 1000;
}
