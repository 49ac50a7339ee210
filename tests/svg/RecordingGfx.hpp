/*
 * A gfx::Gfx test double: every override flattens its arguments into a list of doubles and hands
 * it to add, which appends one text line such as "lineTo(3,1)" to calls. moveTo, lineTo and
 * curveTo also push their end point to points, so tests can check both the exact call sequence and
 * the geometry. Both vectors are public and only grow; tests clear them to drop setup calls.
 */
#pragma once
// A Gfx that writes every call it receives as one line of text, for comparing call sequences.
#include <cstdio>
#include <string>
#include <vector>

#include "svg/gfx/Gfx.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::test {

class RecordingGfx : public gfx::Gfx {
public:
    std::vector<std::string> calls;
    std::vector<std::pair<double, double>> points;  // the end point of every move, line and curve

    void size(double w, double h) override { add("size", {w, h}); }
    void beginFill(int color, double alpha) override { add("beginFill", {double(color), alpha}); }
    void endFill() override { add("endFill", {}); }
    void endLineStyle() override { add("endLineStyle", {}); }
    void lineStyle(const gfx::LineStyle& s) override {
        // Enums and the flag are cast to double so they print as plain integers in the same list.
        add("lineStyle", {s.thickness, double(s.color), s.alpha, double(s.pixelHinting), double(s.scaleMode),
                          double(s.capsStyle), double(s.jointStyle), s.miterLimit});
    }
    void beginGradientFill(const gfx::Gradient& g) override {
        // Layout: the type, then a colour/alpha/ratio triple per stop (alphas and ratios are read
        // at every index of colors), then the six matrix entries, spread, interpolation and focus.
        std::vector<double> v{double(g.type)};
        for (size_t i = 0; i < g.colors.size(); ++i)
            v.insert(v.end(), {double(g.colors[i]), g.alphas[i], double(g.ratios[i])});
        v.insert(v.end(), {g.matrix->a, g.matrix->b, g.matrix->c, g.matrix->d, g.matrix->tx, g.matrix->ty,
                           double(g.spread), double(g.interp), g.focus});
        add("beginGradientFill", v);
    }
    void moveTo(double x, double y) override {
        add("moveTo", {x, y});
        points.emplace_back(x, y);
    }
    void lineTo(double x, double y) override {
        add("lineTo", {x, y});
        points.emplace_back(x, y);
    }
    void curveTo(double cx, double cy, double x, double y) override {
        add("curveTo", {cx, cy, x, y});
        // A curve records only its end point, not its control point.
        points.emplace_back(x, y);
    }
    void eof() override { add("eof", {}); }

private:
    // Each value is printed with %.15g, so whole numbers have no decimals (7 gives "7") and 3.75
    // stays "3.75"; the comma is written before every value but the first.
    void add(const char* name, std::vector<double> args) {
        std::string line = name;
        line += '(';
        for (size_t i = 0; i < args.size(); ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%s%.15g", i ? "," : "", args[i]);
            line += buf;
        }
        calls.push_back(line + ")");
    }
};

}  // namespace kestrin::svg::test
