// Label placement: 20,000 point labels, each with its own place and eight
// around it, competing for 1024 x 1024 pixels. The labels are made and
// measured once before timing (glyphs shaped and cached); each iteration
// places them all anew, as a reorganization does. Goal: at most 0.5 s.
#include <oecore/oecore.h>

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Labels {
    Labels() {
        drawable = OmbDrawableHandler::createBitmapDrawable(1024, 1024, OmbRenderer::Software);
        drawable->transform2(OmbTransform2::identity());
        OmbRef<OmbLabelOrganizingSettings> settings(new OmbLabelOrganizingSettings);
        settings->count = OmbRef<OmbAttributeVariable<std::int64_t>>(new OmbDirectAttributeVariable<std::int64_t>(8));
        settings->priority = OmbRef<OmbAttributeVariable<double>>(
            new OmbIndirectAttributeVariable<double>(OmbAtoms::atom(OmbString("population"))));
        OmbTextVis text;
        text.text = OmbRef<OmbAttributeVariable<OmbString>>(
            new OmbIndirectAttributeVariable<OmbString>(OmbAtoms::atom(OmbString("name"))));
        text.labelOrganizingSettings = settings;
        OmbCreatePresParams params;
        params.drawable = drawable.get();
        std::mt19937 random(11);
        std::uniform_real_distribution<double> at(0, 1024), population(1e4, 1e7);
        const char* names[] = {"Harbour", "Quay 4", "Pier", "Old Town", "Lighthouse", "Ferry", "Market", "Mill"};
        for (int i = 0; i < 20000; ++i) {
            OmbRef<OmbFeature> f(new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(at(random), at(random))),
                                                OmbCrs::screenCoordinateSystem()));
            f->setIid(std::uint64_t(i + 1));
            f->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString(names[i % 8]));
            f->attributes()->set(OmbAtoms::atom(OmbString("population")), population(random));
            const OmbRef<OmbSGNode2> node = text.createPresentation2(f.get(), params);
            if (auto* label = dynamic_cast<OmbSGLabelOrgNode2*>(node.get())) {
                nodes.push_back(node);
                labels.push_back(label);
            }
        }
        // Shapes and caches the glyphs.
        place();
    }
    std::size_t place() {
        OmbLabelPlacer placer(*drawable, 0);
        placer.place(labels);
        return placer.placedCount();
    }

    OmbRef<OmbBitmapDrawable> drawable;
    std::vector<OmbRef<OmbSGNode2>> nodes;
    std::vector<OmbSGLabelOrgNode2*> labels;
};

void BM_Place20000Labels(benchmark::State& state) {
    // Kept to the end of the process: the fonts they use go first.
    static Labels& labels = *new Labels;
    std::size_t placed = 0;
    for (auto _ : state) placed = labels.place();
    state.counters["labels"] = double(labels.labels.size());
    state.counters["placed"] = double(placed);
    state.SetItemsProcessed(state.iterations() * std::int64_t(labels.labels.size()));
}

BENCHMARK(BM_Place20000Labels)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
