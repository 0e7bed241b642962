// Drawing speed of the software renderer against Cairo, the usual
// alternative: 100,000 random polylines (10 vertices, 1.5 pixels wide,
// anti-aliased) and 100,000 random filled polygons into 1024 x 768 pixels,
// the same shapes and colours for both.
#include <oecore/oecore.h>

#include <cairo.h>

#include <random>

#include "ratioreporter.h"

namespace {

constexpr int width = 1024, height = 768, shapes = 100000;

struct Shape {
    OmbPointArray points;
    OmbColor color;
};

// Random walks for lines (map features are local), and rings of random
// radius round random centres for areas.
std::vector<Shape> makeShapes(bool areas) {
    // Lines and areas use different seeds. Both renderers draw the identical vectors, because
    // lines() and areas() cache them.
    std::mt19937 random(areas ? 2 : 1);
    std::uniform_real_distribution<double> x(0, width), y(0, height), step(-40, 40), radius(3, 30);
    std::uniform_int_distribution<int> channel(0, 255);
    std::vector<Shape> out(shapes);
    for (Shape& s : out) {
        OmbPoint p{x(random), y(random)};
        const double r = radius(random);
        // Every shape has ten vertices. Areas alternate a radius factor of 0.6 and 1.0 on x only:
        // with r = 10, vertex 0 is at (p.x + 6, p.y) and vertex 1 is about (p.x + 8.09, p.y +
        // 5.88). Lines step up to 40 pixels per vertex and may leave the canvas.
        for (int i = 0; i < 10; ++i) {
            if (areas) {
                const double a = i * 2 * M_PI / 10;
                s.points.push_back({p.x + r * std::cos(a) * (0.6 + 0.4 * (i % 2)), p.y + r * std::sin(a)});
            } else {
                s.points.push_back(p);
                p = {p.x + step(random), p.y + step(random)};
            }
        }
        // An alpha of 200 makes every shape blend with what lies beneath, so both renderers do
        // compositing.
        s.color =
            OmbColor(std::uint8_t(channel(random)), std::uint8_t(channel(random)), std::uint8_t(channel(random)), 200);
    }
    return out;
}

// The function-local statics generate the shapes once, on first use, outside the timed loops.
const std::vector<Shape>& lines() {
    static const std::vector<Shape> shapes = makeShapes(false);
    return shapes;
}

const std::vector<Shape>& areas() {
    static const std::vector<Shape> shapes = makeShapes(true);
    return shapes;
}

void oecoreLines(benchmark::State& state) {
    const auto d = OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
    OmbPen pen;
    // A width of 1.5 matches cairo_set_line_width in cairoShapes.
    pen.width = 1.5;
    for (auto _ : state) {
        // Clearing at the start of each iteration makes every iteration draw the same frame from
        // scratch.
        d->clear();
        for (const Shape& s : lines()) {
            pen.color = s.color;
            d->drawLine(s.points, false, pen);
        }
    }
    state.SetItemsProcessed(state.iterations() * shapes);
}

void oecoreAreas(benchmark::State& state) {
    const auto d = OmbDrawableHandler::createBitmapDrawable(width, height, OmbRenderer::Software);
    OmbBrush brush;
    for (auto _ : state) {
        d->clear();
        for (const Shape& s : areas()) {
            brush.color = s.color;
            // The polygon geometry is built from the points inside the timed loop, so its
            // construction counts in OECore's time.
            d->drawPolygon(OmbPolygonGeometry(s.points), nullptr, brush);
        }
    }
    state.SetItemsProcessed(state.iterations() * shapes);
}

void cairoPath(cairo_t* cr, const Shape& s) {
    // Cairo takes colour channels from 0 to 1, so each byte is divided by 255.
    cairo_set_source_rgba(cr, s.color.r / 255.0, s.color.g / 255.0, s.color.b / 255.0, s.color.a / 255.0);
    cairo_move_to(cr, s.points[0].x, s.points[0].y);
    for (std::size_t i = 1; i < s.points.size(); ++i) cairo_line_to(cr, s.points[i].x, s.points[i].y);
}

// Areas chooses between fill and stroke at compile time. Width, round caps, round joins and the
// even-odd rule are set once, because the per-shape calls change only the source colour and the
// path.
template <bool Areas>
void cairoShapes(benchmark::State& state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_line_width(cr, 1.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (auto _ : state) {
        // The white paint clears the frame, as d->clear() does on the OECore side.
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (const Shape& s : Areas ? areas() : lines()) {
            cairoPath(cr, s);
            if (Areas) {
                cairo_close_path(cr);
                cairo_fill(cr);
            } else {
                cairo_stroke(cr);
            }
        }
        // Flushing ensures Cairo has finished drawing into the surface before the iteration's time
        // ends.
        cairo_surface_flush(surface);
    }
    state.SetItemsProcessed(state.iterations() * shapes);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

// Each pair runs three repetitions, so the ratio reporter compares each side's best.
BENCHMARK(oecoreLines)->Name("OECoreLines")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(cairoShapes<false>)->Name("CairoLines")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(oecoreAreas)->Name("OECoreAreas")->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(cairoShapes<true>)->Name("CairoAreas")->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    OmbRuntime::init();
    const int result = runWithRatios(argc, argv, {{"OECoreLines", "CairoLines"}, {"OECoreAreas", "CairoAreas"}});
    OmbRuntime::shutdown();
    return result;
}
