#pragma once
// Textures of content images, one per key, re-uploaded only when the version or size changes;
// textures unused for a few frames are freed.
#include <unordered_map>

#include "kit/display/DisplayContent.hpp"
#include "kit/render/GL.hpp"

namespace nme {

class TextureCache {
public:
    ~TextureCache();
    GLuint get(const ContentImage& image);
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
    };
    static void upload(GLuint texture, const Surface& s, bool resize);
    std::unordered_map<const void*, Entry> entries_;
    std::vector<GLuint> temporary_;
    uint64_t frame_ = 0;
    size_t uploads_ = 0;
};

}  // namespace nme
