#pragma once
// Pages of small content textures, packed on shelves, so objects with content of their own
// (vector shapes, text fields, small bitmaps) still share a texture and batch into few draws.
#include <vector>

#include "kit/raster/Surface.hpp"
#include "kit/render/GL.hpp"

namespace nme {

struct AtlasSlot {
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0;  // the room reserved, border included
    unsigned generation = 0;
};

class TextureAtlas {
public:
    static constexpr int kPageSize = 2048;
    static constexpr int kMaxSide = 256;  // larger images get a texture of their own
    static constexpr int kMaxPages = 4;

    explicit TextureAtlas(bool smooth) : smooth_(smooth) {}
    ~TextureAtlas();

    // Room for a w x h image; false when every page is full.
    bool allocate(int width, int height, AtlasSlot& slot);
    bool valid(const AtlasSlot& slot) const {
        return slot.page >= 0 && size_t(slot.page) < pages_.size() &&
               pages_[size_t(slot.page)].generation == slot.generation;
    }
    bool fits(const AtlasSlot& slot, int width, int height) const {
        return valid(slot) && width + 2 <= slot.width && height + 2 <= slot.height;
    }
    void upload(const AtlasSlot& slot, const Surface& s);
    GLuint texture(const AtlasSlot& slot) const { return pages_[size_t(slot.page)].texture; }
    // Empties every page; slots handed out before are no longer valid.
    void reset();
    size_t pageCount() const { return pages_.size(); }

private:
    struct Shelf {
        int y, height, x;
    };
    struct Page {
        GLuint texture = 0;
        std::vector<Shelf> shelves;
        int nextY = 0;
        unsigned generation = 1;
    };
    bool allocateIn(Page& page, int w, int h, AtlasSlot& slot);
    void newPage();
    bool smooth_;
    std::vector<Page> pages_;
};

}  // namespace nme
