/*
 * Packs small images into at most kMaxPages square BGRA pages, each cut into horizontal shelves
 * that fill left to right. A request is padded, then placed on the first shelf that takes it, or
 * on a new shelf below, or on a new page. reset() empties every page at once and bumps its
 * generation, which is how holders of old slots find they are stale.
 */
#include "kit/render/TextureAtlas.hpp"

namespace nme {

namespace {
// Rounded up so a shape whose raster grows a little keeps its room.
int roomFor(int side) { return (side + 2 + 15) & ~15; }
}  // namespace

TextureAtlas::~TextureAtlas() {
    for (auto& p : pages_) glDeleteTextures(1, &p.texture);
}

void TextureAtlas::newPage() {
    Page p;
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    // Zeroed pixels make the one-pixel border around every slot sample as transparent.
    const std::vector<uint8_t> clear(size_t(kPageSize) * kPageSize * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, kPageSize, kPageSize, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, clear.data());
    GLint f = smooth_ ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pages_.push_back(std::move(p));
}

bool TextureAtlas::allocateIn(Page& page, int w, int h, AtlasSlot& slot) {
    for (Shelf& s : page.shelves)
        if (h <= s.height && s.x + w <= kPageSize && h * 2 > s.height) {
            slot = {-1, s.x, s.y, w, h, page.generation};
            s.x += w;
            return true;
        }
    if (page.nextY + h > kPageSize) return false;
    // The new shelf's x starts at w, because this image takes its left end.
    page.shelves.push_back({page.nextY, h, w});
    slot = {-1, 0, page.nextY, w, h, page.generation};
    page.nextY += h;
    return true;
}

bool TextureAtlas::allocate(int width, int height, AtlasSlot& slot) {
    if (width > kMaxSide || height > kMaxSide) return false;
    // Each side gets a one-pixel border on both ends and is rounded up to 16: 30 becomes 32, and
    // 31 becomes 48.
    const int w = roomFor(width), h = roomFor(height);
    for (size_t i = 0; i < pages_.size(); ++i)
        if (allocateIn(pages_[i], w, h, slot)) {
            slot.page = int(i);
            return true;
        }
    // Existing pages were all tried first; a new page is made only below the cap.
    if (pages_.size() >= size_t(kMaxPages)) return false;
    newPage();
    if (!allocateIn(pages_.back(), w, h, slot)) return false;
    slot.page = int(pages_.size() - 1);
    return true;
}

void TextureAtlas::upload(const AtlasSlot& slot, const Surface& s) {
    glBindTexture(GL_TEXTURE_2D, texture(slot));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The +1 skips the border; the surface must fit the slot, as fits() checks.
    glTexSubImage2D(GL_TEXTURE_2D, 0, slot.x + 1, slot.y + 1, s.width, s.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                    s.pixels.data());
}

void TextureAtlas::reset() {
    for (auto& p : pages_) {
        p.shelves.clear();
        p.nextY = 0;
        // Slots from before the reset no longer pass valid().
        ++p.generation;
        // The old contents stay; borders of new slots must read as transparent again.
        glBindTexture(GL_TEXTURE_2D, p.texture);
        const std::vector<uint8_t> clear(size_t(kPageSize) * kPageSize * 4, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPageSize, kPageSize, GL_BGRA_EXT, GL_UNSIGNED_BYTE, clear.data());
    }
}

}  // namespace nme
