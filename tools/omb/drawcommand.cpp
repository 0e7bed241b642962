/*
 * Draws the features of a GeoJSON file into a bitmap through one public visualizer of a loaded
 * configuration, then saves the picture. drawFeatures checks the arguments and the size, finds the
 * visualizer, and loads the features into a memory data set. It fits their bounds to the picture's
 * proportions, queries every feature within those bounds, and draws each one before saving.
 */
#include "drawcommand.h"

#include "numbertext.h"

#include <oecore/oecore.h>

#include <iostream>

namespace {

// The configuration's public object, by its full name or by its name in
// the configuration's own namespace.
OmbRef<OmbVisualizer> findVisualizer(const OmbConfiguration& configuration, const std::string& name) {
    OmbRef<OmbEngineObject> object = configuration.getPublicObject(OmbString(name));
    // A name not found as given is retried under the configuration's default namespace, joined
    // with a dot.
    if (!object) object = configuration.getPublicObject(configuration.defaultNamespace() + "." + OmbString(name));
    // When the object is absent or is not a visualizer, the cast gives a null reference, which
    // drawFeatures reports as an error.
    return OmbRef<OmbVisualizer>(dynamic_cast<OmbVisualizer*>(object.get()));
}

// The area fitted to the picture's proportions, with a margin.
OmbRect fitted(OmbRect area, int width, int height) {
    // An area of zero width or height, such as a single point's, is widened by one unit so that
    // the scale below is not zero.
    if (area.width() <= 0) area = OmbRect(area.xmin - 0.5, area.ymin, area.xmax + 0.5, area.ymax);
    if (area.height() <= 0) area = OmbRect(area.xmin, area.ymin - 0.5, area.xmax, area.ymax + 0.5);
    // The larger units-per-pixel of the two axes, plus 5%, keeps the whole area in the picture.
    // For example, a 100 by 50 area in 800 by 600 gives max(0.125, 0.0833) * 1.05 = 0.13125, a 105
    // by 78.75 rectangle around the centre.
    const double scale = std::max(area.width() / width, area.height() / height) * 1.05;
    const OmbPoint c = area.center();
    return OmbRect(c.x - scale * width / 2, c.y - scale * height / 2, c.x + scale * width / 2,
                   c.y + scale * height / 2);
}

}  // namespace

int drawFeatures(const Options& options) {
    if (options.files.size() != 2 || options.features.empty() || options.out.empty()) {
        std::cerr << "omb: draw takes FILE.px VISUALIZER --features FILE.geojson -o OUT.png; see 'omb --help'\n";
        return 2;
    }
    // These defaults apply only when --size is not given.
    int width = 800, height = 600;
    if (!options.size.empty() && !readSize(options.size, width, height)) {
        std::cerr << "omb: --size takes WIDTHxHEIGHT (1 to 16384 each), not '" << options.size << "'\n";
        return 2;
    }
    const OmbRef<OmbConfiguration> configuration = loadConfiguration(options);
    const OmbRef<OmbVisualizer> visualizer = findVisualizer(*configuration, options.files[1]);
    if (!visualizer) {
        std::cerr << "omb: " << options.files[0] << " has no public visualizer '" << options.files[1] << "'\n";
        return 1;
    }
    const OmbRef<OmbMemoryDataSet> features(new OmbMemoryDataSet);
    features->load(OmbString(options.features));
    const OmbRect bounds = features->bounds();
    // Invalid bounds mean the file had nothing to draw, so the command stops before any picture is
    // made.
    if (bounds.isInvalid()) {
        std::cerr << "omb: " << options.features << " has no features to draw\n";
        return 1;
    }
    const OmbRef<OmbBitmapDrawable> picture =
        OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
    picture->clear();
    picture->transform2(OmbTransform2::screenTransform(fitted(bounds, width, height), width, height));
    std::size_t count = 0;
    const OmbRef<OmbQueryResult> result = features->query(nullptr, bounds, {});
    while (const OmbRef<OmbFeature> feature = result->getNext()) {
        visualizer->draw(*feature, *picture);
        ++count;
    }
    picture->save(OmbString(options.out));
    std::cout << count << " features drawn into " << options.out << " (" << width << "x" << height << ")\n";
    return 0;
}
