// The demo map (data/demo/world.px) drawn by its view at 1024x768: the
// whole world and Europe in web Mercator, milliseconds per frame, with the
// time per stage (read, project, present, draw) as counters. Then one point
// feature moving over the Europe view, redrawn through an update region of
// its old and new places against a full redraw. Mapnik, through
// Debian's python3-mapnik (bench/mapnik_peer.py), draws the same files and
// views in an equivalent style in a child process; each of its frames is
// asked for and answered over a pipe, which costs microseconds against
// frames of tens of milliseconds.
#include <oecore/oecore.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ratioreporter.h"

namespace {

constexpr int width = 1024, height = 768;
const OmbRect europe(-1500000, 4000000, 4500000, 11000000);

// The demo's view drawing into a picture of the benchmark's size.
struct DemoMap {
    DemoMap() {
        OmbRuntime::init();
        configuration = OmbRef<OmbConfiguration>(
            new OmbConfiguration(OmbString(OECORE_DEMO_DIR "/world.px"), OmbDataSetInitialization::Immediate));
        view = omb_dynamic_cast<OmbView>(configuration->getPublicObject(OmbString("World.Map")));
        picture = OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
        picture->background(view->drawable()->background());
        picture->statistics(true);
        view->drawable(picture);
        world = view->area();
        for (const OmbRef<OmbLayer>& layer : *view->layers())
            if (layer->name() == OmbString("Labels")) labels = layer;
    }
    OmbRef<OmbConfiguration> configuration;
    OmbRef<OmbView> view;
    // The label organizing layer.
    OmbRef<OmbLayer> labels;
    OmbRef<OmbBitmapDrawable> picture;
    OmbRect world;
};

DemoMap& demo() {
    static DemoMap map;
    return map;
}

// The Mapnik peer: a child process answering "done" for each view named.
class MapnikPeer {
public:
    MapnikPeer() {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            const std::string size[2] = {std::to_string(width), std::to_string(height)};
            execl("/usr/bin/python3", "python3", OECORE_BENCH_DIR "/mapnik_peer.py", OECORE_DEMO_DIR, size[0].c_str(),
                  size[1].c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~MapnikPeer() {
        if (!in_) return;
        std::fputs("\n", in_);
        std::fclose(in_);
        std::fclose(out_);
        waitpid(pid_, nullptr, 0);
    }
    // False when Mapnik did not answer (python3-mapnik missing, say).
    bool draw(const char* view) {
        if (!in_) return false;
        std::fprintf(in_, "%s\n", view);
        std::fflush(in_);
        char line[16];
        return std::fgets(line, sizeof line, out_) && std::string(line) == "done\n";
    }

private:
    pid_t pid_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
};

MapnikPeer& mapnik() {
    static MapnikPeer peer;
    return peer;
}

void drawDemo(benchmark::State& state, const OmbRect& area) {
    DemoMap& map = demo();
    map.view->area(area);
    map.view->update(true);  // opens the files, fills the caches
    const OmbUpdateStages before = OmbUpdateStages::of(*map.view);
    for (auto _ : state) {
        // The names are placed anew every frame, as the peer places them.
        if (map.labels) map.labels->flushCache(false);
        map.view->update(true);
    }
    const OmbUpdateStages after = OmbUpdateStages::of(*map.view);
    const double frames = static_cast<double>(state.iterations());
    state.counters["read_ms"] = (after.read - before.read) * 1000 / frames;
    state.counters["project_ms"] = (after.project - before.project) * 1000 / frames;
    state.counters["present_ms"] = (after.present - before.present) * 1000 / frames;
    state.counters["draw_ms"] = (after.draw - before.draw) * 1000 / frames;
}

void drawWithMapnik(benchmark::State& state, const char* view) {
    if (!mapnik().draw(view)) {
        state.SkipWithError("Mapnik did not answer: is python3-mapnik installed?");
        return;
    }
    for (auto _ : state)
        if (!mapnik().draw(view)) state.SkipWithError("Mapnik stopped answering");
}

// A point of a memory data set, drawn as a dot on top of the demo map and
// moved in place; a change collector gathers what the data set reports,
// and the dot's own size widens the redrawn places (the layer has no
// margins).
struct MovingPoint {
    MovingPoint() {
        OmbRef<OmbRenderOp> render(new OmbRenderOp(
            OmbRef<OmbOperator>(new OmbProjectOp(OmbRef<OmbOperator>(new OmbReadOp(OmbRef<OmbDataSet>(data.get())))))));
        render->visualizers()->add(OmbRef<OmbVisualizerBase>(new OmbSymbolVis));
        OmbRef<OmbOrdinaryLayer> layer(new OmbOrdinaryLayer);
        layer->input(render);
        map.view->layers()->add(layer);
        map.view->area(europe);
        changes->watch(data);
        id = data->insert(OmbRef<OmbFeature>(
            new OmbFeature(OmbRef<OmbGeometry>(new OmbPointGeometry(OmbPoint(10, 50))), data->crs())));
        map.view->update(true);
        changes->take();
    }
    // Moves the point; the collector holds its old and new places.
    void moveTo(const OmbPoint& lola) {
        const OmbMemoryDataSetGuard guard(data);
        const OmbRef<OmbFeature> point = data->getFeature(id);
        point->asPoint()->point(lola);
        data->fireFeatureChanged(point);
    }
    // First: the runtime starts with the demo map.
    DemoMap& map = demo();
    OmbRef<OmbMemoryDataSet> data{new OmbMemoryDataSet};
    OmbRef<OmbChangeCollector> changes{new OmbChangeCollector};
    OmbId id;
    int step = 0;
};

MovingPoint& movingPoint() {
    static MovingPoint moving;
    return moving;
}

void movePoint(benchmark::State& state, bool partial) {
    MovingPoint& moving = movingPoint();
    for (auto _ : state) {
        const double t = ++moving.step % 100 / 100.0;
        moving.moveTo(OmbPoint(-5 + 30 * t, 45 + 10 * t));
        const OmbRef<OmbUpdateRegion> region = moving.changes->take();
        if (partial)
            demo().view->update(region, true);
        else
            demo().view->update(true);
    }
}

void BM_MovePointPartial(benchmark::State& state) { movePoint(state, true); }
void BM_MovePointFull(benchmark::State& state) { movePoint(state, false); }

void BM_DemoWorld(benchmark::State& state) { drawDemo(state, demo().world); }
void BM_DemoEurope(benchmark::State& state) { drawDemo(state, europe); }
void BM_MapnikWorld(benchmark::State& state) { drawWithMapnik(state, "world"); }
void BM_MapnikEurope(benchmark::State& state) { drawWithMapnik(state, "europe"); }

BENCHMARK(BM_DemoWorld)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapnikWorld)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoEurope)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MapnikEurope)->Unit(benchmark::kMillisecond)->UseRealTime();
// After the map benchmarks: the moving point's layer joins the demo's view;
// it moves 1,000 times each way.
BENCHMARK(BM_MovePointPartial)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1000);
BENCHMARK(BM_MovePointFull)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1000);

}  // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv,
                         {{"BM_DemoWorld", "BM_MapnikWorld"},
                          {"BM_DemoEurope", "BM_MapnikEurope"},
                          {"BM_MovePointPartial", "BM_MovePointFull"}});
}
