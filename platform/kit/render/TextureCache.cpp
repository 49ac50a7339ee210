/*
 * Maps each content image key to where its pixels lie. Small images get a room in one of two
 * atlases, one with smooth and one with sharp filtering; an image too large, or one that finds
 * every atlas page full, gets a texture of its own. get() stamps the entry with the current frame
 * and uploads only when the version, size or smoothing changed or the atlas room was lost.
 * endFrame() advances the frame, frees entries not asked for in more than kKeepFrames frames, and
 * deletes the temporary textures. Atlas rooms are given back only by resetting a whole atlas.
 */
#include "kit/render/TextureCache.hpp"

namespace nme {

namespace {
constexpr uint64_t kKeepFrames = 3;

void setFiltering(bool smooth) {
    GLint f = smooth ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
}  // namespace

TextureCache::~TextureCache() { clear(); }

// Only textures owned by entries are deleted here; the atlas pages belong to the atlases.
void TextureCache::clear() {
    for (auto& [key, e] : entries_)
        if (e.texture) glDeleteTextures(1, &e.texture);
    entries_.clear();
    if (!temporary_.empty()) glDeleteTextures(GLsizei(temporary_.size()), temporary_.data());
    temporary_.clear();
}

void TextureCache::upload(GLuint texture, const Surface& s, bool resize) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The Surface's native-endian ARGB words are B, G, R, A bytes: a BGRA texture samples as RGBA.
    if (resize)
        glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, s.width, s.height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE,
                     s.pixels.data());
    else glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, s.width, s.height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, s.pixels.data());
}

// Atlas coordinates skip the border pixel: a room at x 32 holding a 30-wide image on a 2048 page
// gives u from 33/2048 to 63/2048.
TextureSlot TextureCache::slotOf(const Entry& e) const {
    if (!e.texture) {
        const TextureAtlas& atlas = e.smoothing ? smoothAtlas_ : sharpAtlas_;
        const float page = float(TextureAtlas::kPageSize);
        return {atlas.texture(e.slot), float(e.slot.x + 1) / page, float(e.slot.y + 1) / page,
                float(e.slot.x + 1 + e.width) / page, float(e.slot.y + 1 + e.height) / page};
    }
    return {e.texture, 0, 0, 1, 1};
}

TextureSlot TextureCache::get(const ContentImage& image) {
    Entry& e = entries_[image.key];
    const Surface& s = *image.surface;
    e.lastFrame = frame_;
    const bool sameSize = e.width == s.width && e.height == s.height;
    const bool changed = e.version != image.version || !sameSize || e.smoothing != image.smoothing;
    TextureAtlas& atlas = image.smoothing ? smoothAtlas_ : sharpAtlas_;
    // Small images live in the atlas; their room is kept while they still fit in it.
    if (!e.texture && (changed || !atlas.valid(e.slot))) {
        // The old room is reused only in the same atlas, and only while the new size plus its
        // border still fits.
        bool placed = e.smoothing == image.smoothing && atlas.fits(e.slot, s.width, s.height);
        if (!placed) placed = atlas.allocate(s.width, s.height, e.slot);
        // An atlas is reset only for an image it could have held; larger images go on to a texture
        // of their own.
        if (!placed && s.width <= TextureAtlas::kMaxSide && s.height <= TextureAtlas::kMaxSide) {
            // Every page is full of rooms of other sizes: start the pages over.
            atlas.reset();
            // An impossible version makes each other atlas entry see a change on its next get()
            // and upload again.
            for (auto& [key, other] : entries_)
                if (!other.texture && &other != &e) other.version = ~uint64_t(0);
            placed = atlas.allocate(s.width, s.height, e.slot);
        }
        if (placed) {
            atlas.upload(e.slot, s);
            e.version = image.version;
            e.width = s.width;
            e.height = s.height;
            e.smoothing = image.smoothing;
            ++uploads_;
            return slotOf(e);
        }
    }
    // An unchanged entry whose room is still valid needs no upload.
    if (!e.texture && atlas.valid(e.slot) && !changed) return slotOf(e);
    if (!e.texture) {
        glGenTextures(1, &e.texture);
        glBindTexture(GL_TEXTURE_2D, e.texture);
        setFiltering(image.smoothing);
        e.smoothing = image.smoothing;
        // version - 1 and zero size force the upload below, with resize set, so glTexImage2D
        // allocates storage.
        e.version = image.version - 1;
        e.width = e.height = 0;
    }
    if (e.version != image.version || e.width != s.width || e.height != s.height) {
        upload(e.texture, s, e.width != s.width || e.height != s.height);
        e.version = image.version;
        e.width = s.width;
        e.height = s.height;
        ++uploads_;
    }
    // A change of filtering needs no new upload.
    if (e.smoothing != image.smoothing) {
        glBindTexture(GL_TEXTURE_2D, e.texture);
        setFiltering(image.smoothing);
        e.smoothing = image.smoothing;
    }
    return slotOf(e);
}

// Not keyed and sharp-filtered; it lives only until the next endFrame().
GLuint TextureCache::temporary(const Surface& surface) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    setFiltering(false);
    upload(t, surface, true);
    temporary_.push_back(t);
    ++uploads_;
    return t;
}

void TextureCache::endFrame() {
    ++frame_;
    for (auto it = entries_.begin(); it != entries_.end();) {
        // An entry last used at frame 10 is erased by the endFrame that makes frame_ 14; any atlas
        // room it had stays taken until a reset.
        if (frame_ - it->second.lastFrame > kKeepFrames) {
            if (it->second.texture) glDeleteTextures(1, &it->second.texture);
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    if (!temporary_.empty()) glDeleteTextures(GLsizei(temporary_.size()), temporary_.data());
    temporary_.clear();
}

}  // namespace nme
