#pragma once
// The glyphs of a layout, kept small: a text of millions of characters has as many glyphs. What
// the glyphs of a run share (face, size, colour) is held once for the run; each glyph keeps its
// number, pen position, baseline and character. They read back whole, as PlacedGlyph values.
#include <cstdint>
#include <iterator>
#include <vector>

#include "kit/text/FontRegistry.hpp"

namespace nme::text {

struct PlacedGlyph {
    FaceRef face;
    uint32_t glyph;
    double x;  // pen position
    double y;  // baseline
    double size;
    uint32_t color;
    size_t charIndex;
};

// What the glyphs from `firstGlyph` up to the next run's first share.
struct GlyphRun {
    FaceRef face;
    double size;
    uint32_t color;
    uint32_t firstGlyph;
};

struct PackedGlyph {
    double x;
    double y;
    uint32_t glyph;
    uint32_t charIndex;
};

class PlacedGlyphs {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlacedGlyph;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PlacedGlyph;

        Iterator(const PlacedGlyphs* of, size_t at) : of_(of), at_(at), run_(of->runOf(at)) {}
        PlacedGlyph operator*() const { return of_->glyphAt(at_, run_); }
        Iterator& operator++() {
            ++at_;
            while (run_ + 1 < of_->runs_.size() && of_->runs_[run_ + 1].firstGlyph <= at_) ++run_;
            return *this;
        }
        bool operator==(const Iterator& other) const { return at_ == other.at_; }

    private:
        const PlacedGlyphs* of_;
        size_t at_;
        size_t run_;
    };

    // Adds a glyph; it starts a new run unless the last run has its face, size and colour.
    void push(const FaceRef& face, double size, uint32_t color, const PackedGlyph& glyph);
    // Keeps the first `count` glyphs and the runs they belong to.
    void truncate(size_t count);
    void reserve(size_t count) { glyphs_.reserve(count); }
    size_t capacity() const { return glyphs_.capacity(); }

    size_t size() const { return glyphs_.size(); }
    bool empty() const { return glyphs_.empty(); }
    PlacedGlyph operator[](size_t i) const { return glyphAt(i, runOf(i)); }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, glyphs_.size()}; }

    // The packed form, for readers that walk run by run.
    const std::vector<GlyphRun>& runs() const { return runs_; }
    const std::vector<PackedGlyph>& packed() const { return glyphs_; }
    // One past the last glyph of run `r`.
    size_t runEnd(size_t r) const { return r + 1 < runs_.size() ? runs_[r + 1].firstGlyph : glyphs_.size(); }

private:
    size_t runOf(size_t glyph) const;
    PlacedGlyph glyphAt(size_t i, size_t run) const;

    std::vector<GlyphRun> runs_;
    std::vector<PackedGlyph> glyphs_;
};

}  // namespace nme::text
