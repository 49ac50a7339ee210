#pragma once
// Textures of content images, one per key, re-uploaded only when the version or size changes;
// textures unused for a few frames are freed.
#include <unordered_map>

#include "kit/display/DisplayContent.hpp"
#include "kit/render/TextureAtlas.hpp"

namespace nme {

// Where a content image lies: a texture and the image's texture coordinates in it.
struct TextureSlot {
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

class TextureCache {
public:
    ~TextureCache();
    TextureSlot get(const ContentImage& image);
    // An uncached texture of a surface (a filtered layer); freed by the next endFrame().
    GLuint temporary(const Surface& surface);
    void endFrame();
    size_t uploads() const { return uploads_; }
    size_t size() const { return entries_.size(); }
    void clear();

private:
    struct Entry {
        GLuint texture = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        bool smoothing = true;
        uint64_t lastFrame = 0;
        AtlasSlot slot;  // page -1: a texture of its own
    };
    TextureSlot slotOf(const Entry& e) const;
    static void upload(GLuint texture, const Surface& s, bool resize);
    std::unordered_map<const void*, Entry> entries_;
    TextureAtlas smoothAtlas_{true}, sharpAtlas_{false};
    std::vector<GLuint> temporary_;
    uint64_t frame_ = 0;
    size_t uploads_ = 0;
};

}  // namespace nme
