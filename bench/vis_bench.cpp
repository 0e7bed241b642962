// Point features through a symbol visualizer with an SVG symbol and through
// a text visualizer with halos: features per second from feature to pixels
// (presentation, then drawing); the symbol is drawn once, then cached.
#include <oecore/oecore.h>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// A fixed seed of 5 gives every run the same points, with coordinates in the 0 to 1000 square that
// drawPlaces maps onto the picture.
std::vector<OmbRef<OmbFeature>> places(int count) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(0, 1000);
    const char* names[] = {"Harbour", "Quay 4", "Pier", "Old Town", "Lighthouse", "Ferry"};
    std::vector<OmbRef<OmbFeature>> out;
    for (int i = 0; i < count; ++i) {
        OmbRef<OmbFeature> f(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(OmbPoint(coordinate(random), coordinate(random)))),
                           OmbCrs::wgs84MercatorWeb()));
        // The six names repeat in turn, so place 7 is named "Quay 4" like place 1.
        f->attributes()->set(OmbAtoms::atom(OmbString("name")), OmbString(names[i % 6]));
        out.push_back(f);
    }
    return out;
}

// 10,000 places through the visualizer into 1024 x 768 pixels, per iteration.
void drawPlaces(benchmark::State& state, const OmbVisualizer& visualizer) {
    // The features and the picture are made once, outside the timed loop, so each iteration times
    // only presentation and drawing.
    const std::vector<OmbRef<OmbFeature>> features = places(10000);
    const auto d = OmbDrawableHandler::createBitmapDrawable(1024, 768, OmbRenderer::Software);
    // The 0 to 1000 square is stretched over 1024 x 768 pixels, so every generated place falls
    // inside the picture.
    d->transform2(OmbTransform2::screenTransform(OmbRect(0, 0, 1000, 1000), 1024, 768));
    OmbCreatePresParams params;
    params.drawable = d.get();
    for (auto _ : state) {
        // Clearing first makes each iteration draw onto an empty picture rather than over the last
        // one.
        d->clear();
        OmbDrawVisitor2 draw(*d);
        for (const OmbRef<OmbFeature>& f : features)
            if (const OmbRef<OmbSGNode2> node = visualizer.createPresentation2(f.get(), params)) node->accept(draw);
    }
    // Items are iterations times 10,000; 5 iterations, for example, report 50,000 features.
    state.SetItemsProcessed(state.iterations() * std::int64_t(features.size()));
}

void textWithHalos(benchmark::State& state) {
    OmbRef<OmbTextVis> text(new OmbTextVis);
    // Each feature's label is read from its "name" attribute, so the six names from places() are
    // drawn.
    text->text = OmbRef<OmbAttributeVariable<OmbString>>(
        new OmbIndirectAttributeVariable<OmbString>(OmbAtoms::atom(OmbString("name"))));
    text->haloColor =
        OmbRef<OmbAttributeVariable<OmbColor>>(new OmbDirectAttributeVariable<OmbColor>(OmbColor(255, 255, 255)));
    text->alignX =
        OmbRef<OmbAttributeVariable<OmbAlignX>>(new OmbDirectAttributeVariable<OmbAlignX>(OmbAlignX::Middle));
    drawPlaces(state, *text);
}

void svgSymbols(benchmark::State& state) {
    OmbRef<OmbSymbolVis> symbols(new OmbSymbolVis);
    // One direct symbol serves every feature, whatever its attributes.
    symbols->symbol = OmbRef<OmbAttributeVariable<OmbRef<OmbSymbol>>>(
        new OmbDirectAttributeVariable<OmbRef<OmbSymbol>>(OmbSymbol::fromString(
            OmbString(R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16"><circle cx="8" cy="8" r="7" )"
                      R"(fill="#0060c0" stroke="white" stroke-width="1.5"/></svg>)"))));
    drawPlaces(state, *symbols);
}

}  // namespace

// Each benchmark runs three times to show how much the timings vary.
BENCHMARK(svgSymbols)->Name("SvgSymbols")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(textWithHalos)->Name("TextWithHalos")->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    // The runtime is started before any benchmark runs and shut down after all of them finish.
    OmbRuntime::init();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OmbRuntime::shutdown();
    return 0;
}
