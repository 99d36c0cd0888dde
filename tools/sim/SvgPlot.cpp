/*
 * Draws two stacked log-scale charts as SVG text: play time against level on top, income against
 * hours of play below, each with the target curve's timing overlaid. PlotSvg picks the data ranges
 * for a Frame per chart, and the helpers turn values into markup through that Frame's pixel
 * mapping. The text is appended in painting order, so grid lines go in before curves, and curves
 * before dots and legends. Both input lists are read as sorted: unlocks by level, income by play
 * time. Nothing is kept between calls.
 */
#include "SvgPlot.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace bz::sim {
namespace {

constexpr double kWidth = 960.0;
constexpr double kPanel = 440.0;
constexpr double kLeft = 90.0;
constexpr double kRight = 30.0;
constexpr const char* kSimColor = "#e8590c";
constexpr const char* kTargetColor = "#1c7ed6";
constexpr const char* kIdleColor = "#2f9e44";

// One chart area: data ranges mapped to pixels, x linear, y linear or log10.
struct Frame {
    // Vertical pixel offset of the panel within the whole picture; Top and Bottom add the space
    // for the title above and the labels below.
    double top = 0.0;
    double x0 = 0.0, x1 = 1.0;
    // The ends of each range must differ, because X and Y divide by their distance. With logY set,
    // both y ends must also be above zero.
    double y0 = 0.0, y1 = 1.0;
    bool logY = false;

    double Left() const { return kLeft; }
    double Right() const { return kWidth - kRight; }
    double Bottom() const { return top + kPanel - 60.0; }
    double Top() const { return top + 40.0; }
    // Linear mapping without clamping. With levels 1 to 45, level 23 is halfway and lands at 90 +
    // 0.5 * 840 = 510; a value outside the range lands outside the frame.
    double X(double x) const { return Left() + (x - x0) / (x1 - x0) * (Right() - Left()); }
    // SVG y grows downward, so larger values are subtracted from Bottom. On a log axis from 1 to
    // 100 with top at 480, the value 10 has logs 1, 0 and 2, so it sits midway between 860 and
    // 520, at 690.
    double Y(double y) const {
        // Keeps the logarithm finite for zero or negative input. Such a value still lands far
        // below the frame, which is why PlotSvg raises its data to y0 first.
        const double a = logY ? std::log10(std::max(y, 1e-300)) : y;
        const double lo = logY ? std::log10(y0) : y0;
        const double hi = logY ? std::log10(y1) : y1;
        return Bottom() - (a - lo) / (hi - lo) * (Bottom() - Top());
    }
};

std::string Polyline(const std::vector<std::pair<double, double>>& points, const Frame& f,
                     const char* color, double width, const char* dash = "") {
    std::string pts;
    for (const auto& [x, y] : points) {
        pts += fmt::format("{:.1f},{:.1f} ", f.X(x), f.Y(y));
    }
    return fmt::format(
        "<polyline fill=\"none\" stroke=\"{}\" stroke-width=\"{}\" stroke-dasharray=\"{}\" "
        "points=\"{}\"/>\n",
        color, width, dash, pts);
}

std::string Axes(const Frame& f, const std::string& title, const std::string& xLabel,
                 const std::string& yLabel) {
    std::string s;
    s += fmt::format("<text x=\"{}\" y=\"{}\" font-size=\"20\" font-weight=\"bold\">{}</text>\n",
                     f.Left(), f.top + 24.0, title);
    s += fmt::format(
        "<rect x=\"{:.1f}\" y=\"{:.1f}\" width=\"{:.1f}\" height=\"{:.1f}\" fill=\"#fbfbfd\" "
        "stroke=\"#adb5bd\"/>\n",
        f.Left(), f.Top(), f.Right() - f.Left(), f.Bottom() - f.Top());
    s += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"15\" text-anchor=\"middle\">{}"
                     "</text>\n",
                     (f.Left() + f.Right()) / 2.0, f.Bottom() + 42.0, xLabel);
    s += fmt::format(
        "<text x=\"22\" y=\"{:.1f}\" font-size=\"15\" text-anchor=\"middle\" "
        "transform=\"rotate(-90 22 {:.1f})\">{}</text>\n",
        (f.Top() + f.Bottom()) / 2.0, (f.Top() + f.Bottom()) / 2.0, yLabel);
    return s;
}

std::string Legend(double x, double y, const char* color, const std::string& text,
                   const char* dash = "") {
    return fmt::format(
        "<line x1=\"{0:.1f}\" y1=\"{1:.1f}\" x2=\"{2:.1f}\" y2=\"{1:.1f}\" stroke=\"{3}\" "
        "stroke-width=\"3\" stroke-dasharray=\"{4}\"/><text x=\"{5:.1f}\" y=\"{6:.1f}\" "
        "font-size=\"14\">{7}</text>\n",
        x, y, x + 30.0, color, dash, x + 38.0, y + 5.0, text);
}

// Whole powers of ten between lo and hi, for log-axis ticks.
std::vector<double> Decades(double lo, double hi) {
    // Starts at the power of ten at or below lo and skips it if it lies under lo, so 3 to 2500
    // gives 10, 100 and 1000. The small tolerances keep end values that rounding has pushed
    // slightly off. lo must be positive, or the start would be zero and multiplying would never
    // pass hi.
    std::vector<double> out;
    for (double v = std::pow(10.0, std::floor(std::log10(lo))); v <= hi * 1.0001; v *= 10.0) {
        if (v >= lo * 0.9999) {
            out.push_back(v);
        }
    }
    return out;
}

std::string TimeLabel(double minutes) {
    if (minutes < 60.0) {
        return fmt::format("{:g} min", minutes);
    }
    return fmt::format("{:g} h", minutes / 60.0);
}

}  // namespace

double TargetMinutes(int level) {
    if (level <= 1) {
        return 1.0;
    }
    // Closed form of the geometric sum of the per-level waits, so no loop over earlier levels is
    // needed. Level 2 gives 1 + 1.15 = 2.15 minutes, and level 3 gives 1 + 1.15 * 2.12 = 3.438.
    return 1.0 + 1.15 * (std::pow(1.12, level - 1) - 1.0) / 0.12;
}

std::string PlotSvg(const PlotData& data) {
    const double height = 2.0 * kPanel + 60.0;
    std::string s = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" "
        "viewBox=\"0 0 {0} {1}\" font-family=\"DejaVu Sans, sans-serif\">\n"
        "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "<text x=\"{2}\" y=\"30\" font-size=\"16\" fill=\"#495057\">{3}</text>\n",
        kWidth, height, kLeft, data.title);

    // Time to each animal level, against the target.
    const int lastLevel = data.unlocks.empty() ? 45 : std::max(45, data.unlocks.back().level);
    Frame a;
    a.top = 40.0;
    a.x0 = 1.0;
    a.x1 = static_cast<double>(lastLevel);
    a.logY = true;
    a.y0 = 0.5;
    // Leaves 20 percent of room above the curve. For level 45 the target is about 1395 minutes, so
    // the axis ends near 1674 unless a slower unlock raises it below.
    a.y1 = std::max(TargetMinutes(lastLevel), 60.0) * 1.2;
    for (const auto& u : data.unlocks) {
        a.y1 = std::max(a.y1, u.playSeconds / 60.0 * 1.2);
    }
    s += Axes(a, "Play time to each animal level", "animal level", "play time (log scale)");
    for (double v : {1.0, 10.0, 60.0, 600.0, 1440.0, 6000.0}) {
        // Drops grid lines that would fall outside the frame, since Y does not clamp. With the
        // axis ending near 1674, the 1440 line is drawn as "24 h" and the 6000 one is skipped.
        if (v < a.y0 || v > a.y1) {
            continue;
        }
        s += fmt::format(
            "<line x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#dee2e6\"/>"
            "<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"13\" text-anchor=\"end\">{}</text>\n",
            a.Left(), a.Right(), a.Y(v), a.Y(v), a.Left() - 6.0, a.Y(v) + 4.0, TimeLabel(v));
    }
    for (int level = 5; level <= lastLevel; level += 5) {
        s += fmt::format(
            "<line x1=\"{0:.1f}\" x2=\"{0:.1f}\" y1=\"{1:.1f}\" y2=\"{2:.1f}\" stroke=\"#dee2e6\"/>"
            "<text x=\"{0:.1f}\" y=\"{3:.1f}\" font-size=\"13\" text-anchor=\"middle\">{4}</text>\n",
            a.X(level), a.Top(), a.Bottom(), a.Bottom() + 18.0, level);
    }
    std::vector<std::pair<double, double>> target;
    for (int level = 1; level <= lastLevel; ++level) {
        target.emplace_back(level, TargetMinutes(level));
    }
    s += Polyline(target, a, kTargetColor, 2.5, "8 5");
    std::vector<std::pair<double, double>> reached;
    for (const auto& u : data.unlocks) {
        // Unlocks earlier than half a minute are pinned to the bottom edge instead of dropping out
        // of the panel.
        reached.emplace_back(u.level, std::max(u.playSeconds / 60.0, a.y0));
    }
    s += Polyline(reached, a, kSimColor, 3.0);
    for (const auto& [x, y] : reached) {
        s += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"3.5\" fill=\"{}\"/>\n", a.X(x),
                         a.Y(y), kSimColor);
    }
    s += Legend(a.Left() + 20.0, a.Top() + 22.0, kSimColor, "simulated player");
    s += Legend(a.Left() + 20.0, a.Top() + 44.0, kTargetColor,
                "target: 1.15 min x 1.12^(n-2) per level", "8 5");

    // Income over play time, with the target's arrival of every fifth animal.
    Frame b;
    b.top = 40.0 + kPanel;
    b.x0 = 0.0;
    // The last sample sets the width, so samples must be in time order. Without samples a one-hour
    // axis keeps the division in X valid.
    b.x1 = data.income.empty() ? 1.0 : data.income.back().playSeconds / 3600.0;
    b.logY = true;
    b.y0 = 1.0;
    // Starting at 10 keeps the log range at least one decade high even if income is missing or
    // tiny; the loop then leaves a factor of two above the peak.
    b.y1 = 10.0;
    for (const auto& i : data.income) {
        b.y1 = std::max(b.y1, i.allPerSecond * 2.0);
    }
    s += Axes(b, "Income over play time", "play time (hours)",
              "coins per second (log scale)");
    const std::vector<double> decades = Decades(b.y0, b.y1);
    // Thins the labels when income spans many decades: 7 decades give step 1, while 30 give step 3
    // and so 10 labels.
    const size_t step = std::max<size_t>(1, decades.size() / 8);
    for (size_t i = 0; i < decades.size(); i += step) {
        const double v = decades[i];
        s += fmt::format(
            "<line x1=\"{:.1f}\" x2=\"{:.1f}\" y1=\"{:.1f}\" y2=\"{:.1f}\" stroke=\"#dee2e6\"/>"
            "<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"13\" text-anchor=\"end\">1e{}</text>\n",
            b.Left(), b.Right(), b.Y(v), b.Y(v), b.Left() - 6.0, b.Y(v) + 4.0,
            static_cast<int>(std::lround(std::log10(v))));
    }
    // A 30-hour run is labelled every 6 hours, a 10-hour run every 2, and runs up to 8 hours every
    // hour. The small margin in the loop keeps the last label when x1 is rounded just under a
    // whole hour.
    const double hourStep = b.x1 > 24.0 ? 6.0 : (b.x1 > 8.0 ? 2.0 : 1.0);
    for (double h = 0.0; h <= b.x1 + 1e-9; h += hourStep) {
        s += fmt::format("<text x=\"{:.1f}\" y=\"{:.1f}\" font-size=\"13\" "
                         "text-anchor=\"middle\">{:g}</text>\n",
                         b.X(h), b.Bottom() + 18.0, h);
    }
    for (int level = 10; level <= lastLevel; level += 5) {
        const double h = TargetMinutes(level) / 60.0;
        // Target times rise with the level, so once one lies past the axis the later ones do too.
        if (h > b.x1) {
            break;
        }
        s += fmt::format(
            "<line x1=\"{0:.1f}\" x2=\"{0:.1f}\" y1=\"{1:.1f}\" y2=\"{2:.1f}\" stroke=\"{3}\" "
            "stroke-dasharray=\"4 4\"/><text x=\"{0:.1f}\" y=\"{4:.1f}\" font-size=\"12\" "
            "fill=\"{3}\" text-anchor=\"middle\">{5}</text>\n",
            b.X(h), b.Top(), b.Bottom(), kTargetColor, b.Top() - 4.0, level);
    }
    std::vector<std::pair<double, double>> all;
    std::vector<std::pair<double, double>> idle;
    for (const auto& i : data.income) {
        all.emplace_back(i.playSeconds / 3600.0, std::max(i.allPerSecond, b.y0));
        idle.emplace_back(i.playSeconds / 3600.0, std::max(i.idlePerSecond, b.y0));
    }
    s += Polyline(all, b, kSimColor, 2.5);
    s += Polyline(idle, b, kIdleColor, 2.0);
    // Where the simulated player reached every fifth animal, on its income line.
    for (const auto& u : data.unlocks) {
        // The check for empty income also protects the step back from end() below, which needs at
        // least one sample.
        if (u.level % 5 != 0 || data.income.empty()) {
            continue;
        }
        // Binary search for the first sample at or after the unlock. With samples at 60 and 120
        // seconds, an unlock at 90 takes its height from the one at 120, without interpolation,
        // while its x stays at 90.
        auto it = std::lower_bound(
            data.income.begin(), data.income.end(), u.playSeconds,
            [](const PlotData::Income& i, double t) { return i.playSeconds < t; });
        // An unlock later than the final sample uses that sample's income.
        if (it == data.income.end()) {
            --it;
        }
        s += fmt::format(
            "<circle cx=\"{0:.1f}\" cy=\"{1:.1f}\" r=\"5\" fill=\"{2}\"/><text x=\"{0:.1f}\" "
            "y=\"{3:.1f}\" font-size=\"12\" text-anchor=\"middle\" fill=\"{2}\">{4}</text>\n",
            b.X(u.playSeconds / 3600.0), b.Y(std::max(it->allPerSecond, b.y0)), kSimColor,
            b.Y(std::max(it->allPerSecond, b.y0)) - 9.0, u.level);
    }
    s += Legend(b.Left() + 20.0, b.Top() + 22.0, kSimColor,
                "all income (idle + taps); dots: animal reached");
    s += Legend(b.Left() + 20.0, b.Top() + 44.0, kIdleColor, "idle income");
    s += Legend(b.Left() + 20.0, b.Top() + 66.0, kTargetColor, "target arrival of animal n",
                "4 4");
    s += "</svg>\n";
    return s;
}

}  // namespace bz::sim
