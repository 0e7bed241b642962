/*
 * Runs omb render: it loads the configuration, finds the view, swaps in a software bitmap of the
 * chosen size, applies --crs and the placement options, updates the view, saves the picture and
 * prints the file name, size and scale. findView, placeView and printStats are its helpers. The
 * order matters: the placement values are applied after the view's coordinate system is set, and
 * --stats is passed to the bitmap before the update, with the stages printed after it.
 */
#include "rendercommand.h"

#include "crscommands.h"
#include "numbertext.h"

#include <oecore/oecore.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace {

// The view the options name, or the configuration's first public view.
OmbRef<OmbView> findView(const OmbConfiguration& configuration, const std::string& name) {
    if (!name.empty()) {
        // A name is tried as given, then joined with '.' under the configuration's default
        // namespace, so a short name can find a view in that namespace.
        OmbRef<OmbEngineObject> object = configuration.getPublicObject(OmbString(name));
        if (!object) object = configuration.getPublicObject(configuration.defaultNamespace() + "." + OmbString(name));
        // An object that is not a view gives a null reference, which renderMap reports as no such
        // view.
        return OmbRef<OmbView>(dynamic_cast<OmbView*>(object.get()));
    }
    const OmbRef<OmbEngineObjectVec> objects = configuration.publicObjects();
    // Without a name, the first public object that is a view wins, in the order publicObjects
    // gives.
    for (const OmbRef<OmbEngineObject>& object : *objects)
        if (auto* view = dynamic_cast<OmbView*>(object.get())) return OmbRef<OmbView>(view);
    return {};
}

// The label organizing layers under layer: labels placed and dropped.
void printLabels(const OmbRef<OmbLayer>& layer) {
    // Only organizing layers with organize set are printed; layer sets are walked recursively so
    // that nested label layers appear too.
    if (const auto* labels = dynamic_cast<const OmbLabelOrganizingLayer*>(layer.get()); labels && labels->organize)
        std::printf("labels %-19s %8zu placed %9zu dropped\n", std::string(labels->name()).c_str(),
                    labels->placedLabels(), labels->droppedLabels());
    if (const auto* set = dynamic_cast<const OmbLayerSet*>(layer.get()))
        for (const OmbRef<OmbLayer>& child : *set->layers()) printLabels(child);
}

void printStats(const OmbView& view, double readSeconds) {
    const OmbUpdateStages stages = OmbUpdateStages::of(view);
    // Times are held in seconds and printed in milliseconds; the configuration line is the load
    // time renderMap measured.
    std::printf("configuration  %9.1f ms\n", readSeconds * 1000);
    std::printf("read           %9.1f ms\n", stages.read * 1000);
    std::printf("project        %9.1f ms\n", stages.project * 1000);
    std::printf("present        %9.1f ms\n", stages.present * 1000);
    std::printf("draw           %9.1f ms\n", stages.draw * 1000);
    std::printf("update         %9.1f ms\n", stages.total * 1000);
    for (const OmbUpdateStages::Layer& layer : stages.layers)
        std::printf("layer %-20s %8llu features %9.1f ms\n", std::string(layer.name).c_str(),
                    static_cast<unsigned long long>(layer.features), layer.seconds * 1000);
    for (const OmbRef<OmbLayer>& layer : *view.layers()) printLabels(layer);
}

// Sets the area from --area, or --center with --scale; false, having said
// why, when they do not parse.
bool placeView(const Options& options, OmbView& view) {
    std::vector<double> v;
    if (!options.area.empty()) {
        // min must be strictly below max, so a zero-width area is refused.
        if (!readList(options.area, 4, v) || !(v[0] < v[2]) || !(v[1] < v[3])) {
            std::cerr << "omb: --area takes xmin,ymin,xmax,ymax with min below max, not '" << options.area << "'\n";
            return false;
        }
        // Each placement option switches the view to a manual start position; --area, --center and
        // --scale are applied in that order, each on its own.
        view.startPosition(OmbViewStartPosition::Manual);
        view.area(OmbRect(v[0], v[1], v[2], v[3]));
    }
    if (!options.center.empty()) {
        if (!readList(options.center, 2, v)) {
            std::cerr << "omb: --center takes x,y in the view's system, not '" << options.center << "'\n";
            return false;
        }
        view.startPosition(OmbViewStartPosition::Manual);
        view.center(OmbPoint(v[0], v[1]));
    }
    if (!options.scale.empty()) {
        std::string_view text = options.scale;
        double scale = 0;
        // !(scale > 0) refuses zero and negative denominators.
        if (!readNumber(text, scale) || !text.empty() || !(scale > 0)) {
            std::cerr << "omb: --scale takes a scale denominator (50000 for 1:50 000), not '" << options.scale << "'\n";
            return false;
        }
        view.startPosition(OmbViewStartPosition::Manual);
        view.scale(scale);
    }
    return true;
}

}  // namespace

int renderMap(const Options& options) {
    if (options.files.size() != 1) {
        std::cerr << "omb: render takes FILE.px [-o OUT.png]; see 'omb --help'\n";
        return 2;
    }
    int width = 0, height = 0;
    // Without --size, width stays 0, which marks that a size is chosen below.
    if (!options.size.empty() && !readSize(options.size, width, height)) {
        std::cerr << "omb: --size takes WIDTHxHEIGHT (1 to 16384 each), not '" << options.size << "'\n";
        return 2;
    }
    const std::string out =
        options.out.empty() ? std::filesystem::path(options.files[0]).stem().string() + ".png" : options.out;
    const auto started = std::chrono::steady_clock::now();
    // Only loading the configuration is timed, for printStats's configuration line.
    const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
    const double readSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const OmbRef<OmbView> view = findView(*configuration, options.view);
    if (!view) {
        std::cerr << "omb: " << options.files[0] << " has no public view"
                  << (options.view.empty() ? std::string() : " '" + options.view + "'") << "\n";
        return 1;
    }
    // A picture of the asked size (else the view's drawable's, else
    // 1024x768) on the view's own background.
    if (width == 0 && view->drawable() && view->drawable()->width() > 1 && view->drawable()->height() > 1)
        width = view->drawable()->width(), height = view->drawable()->height();
    // Drawable sizes of 1 or less count as none, and 1024x768 is used.
    if (width == 0) width = 1024, height = 768;
    const OmbRef<OmbBitmapDrawable> picture =
        OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
    // The background is read from the view's drawable before that drawable is replaced by picture.
    if (view->drawable()) picture->background(view->drawable()->background());
    picture->statistics(options.stats);
    view->drawable(picture);
    // The system is set before placeView, so --area and --center are taken in the new system.
    if (!options.crs.empty()) view->crs(findCrs(options.crs, options.lenient));
    if (!placeView(options, *view)) return 2;
    // The view is updated before saving, and the save uses the area and system it holds after the
    // update.
    view->update(true);
    picture->save(OmbString(out), {}, view->area(), view->crs());
    // The printed scale is the denominator rounded to a whole number, e.g. 1:50000.
    std::cout << out << " (" << width << "x" << height << ", 1:" << std::llround(view->scale()) << ")\n";
    if (options.stats) printStats(*view, readSeconds);
    return 0;
}
