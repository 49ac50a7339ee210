/*
 * Implements Context3D on OpenGL ES. The setters only record state (program, constants, vertex
 * inputs, textures, blending, depth, stencil, scissor, target), and drawTriangles applies all of
 * it just before the draw. Drawing goes into one of two texture-backed framebuffers: present swaps
 * them, and layerImage hands the front one to the stage's renderer. configureBackBuffer must come
 * before clear, drawTriangles, present or drawToBitmapData unless a render texture is set. Each
 * operation that touches GL runs inside a RendererStateScope, or inside a batch's shared one, so
 * the renderer finds its state as it left it; the shared life record lets dispose release each
 * resource's GL objects and makes later calls fail.
 */
#include "kit/display3D/Context3D.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/display/BitmapData.hpp"
#include "kit/display3D/CubeTexture.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/LayerNames.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/RectangleTexture.hpp"
#include "kit/display3D/Texture.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/RenderTarget.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

namespace {

// Builds error texts of the form "Context3D.<operation>: <message>".
std::string named(const char* operation, const std::string& message) {
    return std::string("Context3D.") + operation + ": " + message;
}

// Every operation leaves the GL state as the display list's renderer expects it: the
// framebuffer and viewport it found, no depth, culling, scissor or stencil, all channels
// written and no vertex arrays left on.
class RendererStateScope {
public:
    // `enabledAttributes` is the context's record of the vertex arrays it left on; the end of the
    // scope turns them all off.
    explicit RendererStateScope(unsigned* enabledAttributes) : enabledAttributes_(enabledAttributes) {
        // The framebuffer and viewport in force at the start are the ones the destructor restores.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
        glGetIntegerv(GL_VIEWPORT, viewport_);
    }
    ~RendererStateScope() {
        // All eight attribute arrays are switched off whatever the record says, and the record is
        // zeroed to match, so the next draw starts with none enabled.
        for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
        *enabledAttributes_ = 0;
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_STENCIL_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glStencilMask(0xff);
        glFrontFace(GL_CCW);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        // Blending is left on, with the source added to the destination times one minus source
        // alpha.
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer_));
        glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
    }
    // Not copyable, because two copies would each restore the state when destroyed.
    RendererStateScope(const RendererStateScope&) = delete;
    RendererStateScope& operator=(const RendererStateScope&) = delete;

private:
    unsigned* enabledAttributes_;
    GLint framebuffer_ = 0;
    GLint viewport_[4] = {};
};

}  // namespace

void Context3D::requireOwn(const Resource3D& resource, const char* what) const {
    // A resource is usable only with the context it reports as its own.
    if (&resource.liveContext(what) != this)
        rt::throwError(rt::String(std::string(what) + ": it belongs to another Context3D"));
}

// life_->context points back here until dispose clears it; the driver's anisotropy limit is read
// once.
Context3D::Context3D() : life_(std::make_shared<Context3DLife>()), maxAnisotropy_(driverMaxAnisotropy()) {
    life_->context = this;
}

// dispose returns early when the context is already disposed, so an explicit dispose followed by
// destruction is harmless.
Context3D::~Context3D() { dispose(); }

void Context3D::requireLive(const char* operation) const {
    if (!life_->context) rt::throwError(rt::String(named(operation, "the context is disposed")));
    // Every call passes here: the message is only put together when it is needed.
    if (std::this_thread::get_id() != thread_) requireOwnThread(std::string("Context3D.") + operation);
}

void Context3D::requireOwnThread(std::string_view what) const {
    if (std::this_thread::get_id() != thread_)
        rt::throwError(rt::String(std::string(what) + ": the context belongs to the thread that made it"));
}

// Either a configured back buffer or a render texture is a valid target, so drawing into a texture
// works before configureBackBuffer.
void Context3D::requireBackBuffer(const char* operation) const {
    requireLive(operation);
    if (!back_.framebuffer && !renderTexture_)
        rt::throwError(rt::String(named(operation, "configureBackBuffer has not been called")));
}

// Makes one RGBA colour texture with nearest filtering and edge clamping, attached to a new
// framebuffer, plus, when asked, a single depth-stencil renderbuffer attached at both the depth
// and the stencil point.
Context3D::Buffer Context3D::makeBuffer(int width, int height, bool depthAndStencil) {
    Buffer b;
    glGenTextures(1, &b.color);
    glBindTexture(GL_TEXTURE_2D, b.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &b.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, b.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, b.color, 0);
    if (depthAndStencil) {
        glGenRenderbuffers(1, &b.depth);
        glBindRenderbuffer(GL_RENDERBUFFER, b.depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, b.depth);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, b.depth);
    }
    // An incomplete framebuffer frees what was made before throwing, so nothing leaks.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        freeBuffer(b);
        rt::throwError(
            rt::String(named("configureBackBuffer", "the driver cannot make a back buffer of " + std::to_string(width) +
                                                        "x" + std::to_string(height))));
    }
    // A new buffer starts transparent black. The new framebuffer stays bound, and the caller's
    // scope restores the binding.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    return b;
}

void Context3D::freeBuffer(Buffer& b) {
    // Only non-zero names are deleted and the buffer is reset to zeros, so freeing twice, or
    // freeing an empty buffer, does nothing.
    if (b.framebuffer) glDeleteFramebuffers(1, &b.framebuffer);
    if (b.color) glDeleteTextures(1, &b.color);
    if (b.depth) glDeleteRenderbuffers(1, &b.depth);
    b = {};
}

void Context3D::configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil) {
    requireLive("configureBackBuffer");
    // Sizes run from 1 to kMaxBackBuffer on each side.
    if (width < 1 || height < 1 || width > kMaxBackBuffer || height > kMaxBackBuffer)
        rt::throwError(rt::String(named("configureBackBuffer", std::to_string(width) + "x" + std::to_string(height) +
                                                                   " is not a back buffer size")));
    // Declared first so GL state is restored even when makeBuffer throws.
    RendererStateScope scope(&enabledAttributes_);
    // Both new buffers exist before the old ones are freed: if either fails, the exception leaves
    // the old pair and sizes untouched, and a failed front first frees the new back.
    Buffer back = makeBuffer(width, height, enableDepthAndStencil);
    Buffer front;
    try {
        front = makeBuffer(width, height, enableDepthAndStencil);
    } catch (...) {
        freeBuffer(back);
        throw;
    }
    freeBuffer(back_);
    freeBuffer(front_);
    back_ = back;
    front_ = front;
    // A driver without multisampled buffers draws without them, as with antiAlias 0.
    backSamples_.configure(width, height, MultisampleTarget::samplesFor(antiAlias), enableDepthAndStencil);
    width_ = width;
    height_ = height;
    depthAndStencil_ = enableDepthAndStencil;
    // layerImage returns nothing until the next present.
    presented_ = false;
}

// Binds the current draw target, a render texture's face or the back buffer, taking the
// multisampled framebuffer when one is active, and then sets the scissor.
void Context3D::bindTarget() {
    if (renderTexture_) {
        renderTexture_->bindAsTarget(renderFace_, renderDepth_);
        if (textureSamples_.active()) glBindFramebuffer(GL_FRAMEBUFFER, textureSamples_.framebuffer());
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, backSamples_.active() ? backSamples_.framebuffer() : back_.framebuffer);
        glViewport(0, 0, width_, height_);
    }
    if (scissor_) {
        glEnable(GL_SCISSOR_TEST);
        const int targetHeight = renderTexture_ ? renderTexture_->height() : height_;
        const int x = int(scissor_->x), w = int(scissor_->width), h = int(scissor_->height);
        // Rows count from the top; into a texture the picture is already upside down.
        const int y = renderTexture_ ? int(scissor_->y) : targetHeight - int(scissor_->y) - h;
        glScissor(x, y, std::max(w, 0), std::max(h, 0));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void Context3D::clear(double red, double green, double blue, double alpha, double depth, unsigned stencil,
                      unsigned mask) {
    requireBackBuffer("clear");
    RendererStateScope scope(&enabledAttributes_);
    bindTarget();
    // A clear covers the whole buffer, whatever the scissor.
    glDisable(GL_SCISSOR_TEST);
    // Only the colour, depth and stencil bits of the mask count; any other bits are dropped.
    GLbitfield bits = 0;
    if (mask & GL_COLOR_BUFFER_BIT) bits |= GL_COLOR_BUFFER_BIT;
    if (mask & GL_DEPTH_BUFFER_BIT) bits |= GL_DEPTH_BUFFER_BIT;
    if (mask & GL_STENCIL_BUFFER_BIT) bits |= GL_STENCIL_BUFFER_BIT;
    // Values are clamped to [0, 1], so red 1.5 clears as 1; the stencil takes the low 8 bits.
    auto unit = [](double v) { return float(std::clamp(v, 0.0, 1.0)); };
    glClearColor(unit(red), unit(green), unit(blue), unit(alpha));
    glClearDepthf(unit(depth));
    glClearStencil(GLint(stencil & 0xff));
    glClear(bits);
}

void Context3D::resolveRenderTexture() {
    // Only a live render texture drawn through multisampling has samples to resolve. Binding it as
    // the target reveals its framebuffer's name, and the samples are resolved into that
    // framebuffer. This runs before the target changes, so the drawing reaches the texture.
    if (!renderTexture_ || !textureSamples_.active() || !renderTexture_->isLive()) return;
    RendererStateScope scope(&enabledAttributes_);
    renderTexture_->bindAsTarget(renderFace_, renderDepth_);
    GLint textureFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &textureFramebuffer);
    textureSamples_.resolve(GLuint(textureFramebuffer));
}

void Context3D::present() {
    requireBackBuffer("present");
    // Multisampled drawing is resolved into the back buffer before the swap.
    if (backSamples_.active()) {
        RendererStateScope scope(&enabledAttributes_);
        backSamples_.resolve(back_.framebuffer);
    }
    // After the swap the front holds the finished picture and the back holds the previous frame,
    // not cleared; presents_ gives each presented frame its own count in layerImage.
    std::swap(back_, front_);
    presented_ = true;
    ++presents_;
}

Renderer::LayerImage Context3D::layerImage() const {
    // There is nothing to show when the context is disposed, or before the first present after
    // configureBackBuffer.
    if (!life_->context || !presented_) return {};
    return {front_.color, width_, height_, presents_};
}

void Context3D::drawToBitmapData(BitmapData* destination) {
    requireBackBuffer("drawToBitmapData");
    if (!destination) rt::throwError(rt::String(named("drawToBitmapData", "the destination is null")));
    RendererStateScope scope(&enabledAttributes_);
    if (backSamples_.active()) backSamples_.resolve(back_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, back_.framebuffer);
    Surface& out = destination->surface();
    // Copies the overlap of the two sizes; with no overlap the bitmap is left as it was and is not
    // marked changed.
    const int w = std::min(out.width, width_), h = std::min(out.height, height_);
    if (w <= 0 || h <= 0) return;
    Surface picture = readFramebuffer(w, h, height_);
    // The picture counts as premultiplied, as the stage shows it: an opaque bitmap takes it as
    // seen over black, a transparent one with no channel above its alpha.
    const bool opaque = !destination->get_transparent();
    for (int y = 0; y < h; ++y) {
        const uint32_t* from = picture.row(y);
        uint32_t* to = out.row(y);
        for (int x = 0; x < w; ++x) {
            // Pixels are read with alpha in the top byte. Example for a transparent bitmap:
            // 0x80FF2010 has alpha 0x80, so red 0xFF is cut to 0x80 and the result is 0x80802010;
            // an opaque bitmap gets 0xFFFF2010.
            const uint32_t p = from[x], a = p >> 24;
            if (opaque) {
                to[x] = p | 0xff000000u;
                continue;
            }
            const uint32_t r = std::min((p >> 16) & 255, a), g = std::min((p >> 8) & 255, a), b = std::min(p & 255, a);
            to[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    destination->changed();
}

void Context3D::setProgram(Program3D* program) {
    requireLive("setProgram");
    // Null is allowed here; drawTriangles refuses to draw without a program.
    if (program) requireOwn(*program, "Program3D");
    program_ = program;
}

float* Context3D::constants(const rt::String& programType, int firstRegister, int numRegisters, const char* operation) {
    requireLive(operation);
    const bool vertex = isVertexProgram(programType);
    // Each register is four floats, with 128 registers for vertex programs and 28 for fragment
    // ones. Example: a first register of 126 with 4 registers ends at 130 and is refused. Negative
    // values are refused before any copy.
    const int limit = vertex ? 128 : 28;
    if (firstRegister < 0 || numRegisters < 0 || firstRegister + numRegisters > limit)
        rt::throwError(rt::String(named(operation, "registers " + std::to_string(firstRegister) + " to " +
                                                       std::to_string(firstRegister + numRegisters) +
                                                       " are outside the " + std::to_string(limit) + " constants")));
    return (vertex ? vc_ : fc_) + firstRegister * 4;
}

void Context3D::setProgramConstantsFromMatrix(const rt::String& programType, int firstRegister, const Matrix3D& matrix,
                                              bool transposedMatrix) {
    float* out = constants(programType, firstRegister, 4, "setProgramConstantsFromMatrix");
    const double* raw = matrix.mat().m;
    // Registers take the matrix's columns as stored, or its rows when transposed.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = float(transposedMatrix ? raw[c * 4 + r] : raw[r * 4 + c]);
}

void Context3D::setProgramConstantsFromVector(const rt::String& programType, int firstRegister, const float* data,
                                              int numRegisters) {
    float* out = constants(programType, firstRegister, numRegisters, "setProgramConstantsFromVector");
    // constants has already checked numRegisters, negative counts included; the caller must supply
    // at least numRegisters * 4 floats.
    std::memcpy(out, data, size_t(numRegisters) * 16);
}

void Context3D::setProgramConstantsFromVector(const rt::String& programType, int firstRegister,
                                              const rt::Ref<rt::Array>& data, int numRegisters) {
    if (!data) rt::throwError(rt::String(named("setProgramConstantsFromVector", "the data is null")));
    const int available = int(data->length() / 4);
    // A negative count takes all whole registers in the array, so 10 numbers give 2 registers and
    // the last 2 numbers are unused.
    if (numRegisters < 0) numRegisters = available;
    if (numRegisters > available)
        rt::throwError(
            rt::String(named("setProgramConstantsFromVector", std::to_string(numRegisters) + " registers need " +
                                                                  std::to_string(numRegisters * 4) + " numbers")));
    float* out = constants(programType, firstRegister, numRegisters, "setProgramConstantsFromVector");
    for (int i = 0; i < numRegisters * 4; ++i) out[i] = float(data->items()[size_t(i)].asFloat());
}

void Context3D::setProgramConstantsFromByteArray(const rt::String& programType, int firstRegister, int numRegisters,
                                                 const ByteArray* data, int byteArrayOffset) {
    // A negative count makes need 0 here and is then refused by constants. The bytes are copied as
    // they stand, in the machine's float layout, so two registers take 32 bytes after the offset.
    const size_t need = size_t(std::max(numRegisters, 0)) * 16;
    if (!data || byteArrayOffset < 0 || data->buffer().size() < size_t(byteArrayOffset) + need)
        rt::throwError(rt::String(named(
            "setProgramConstantsFromByteArray",
            std::to_string(numRegisters) + " registers need " + std::to_string(need) + " bytes after the offset")));
    float* out = constants(programType, firstRegister, numRegisters, "setProgramConstantsFromByteArray");
    std::memcpy(out, data->data() + byteArrayOffset, need);
}

void Context3D::setVertexBufferAt(int index, VertexBuffer3D* buffer, int bufferOffset, const rt::String& format) {
    requireLive("setVertexBufferAt");
    if (index < 0 || index > 7)
        rt::throwError(rt::String(named("setVertexBufferAt", "there is no attribute " + std::to_string(index))));
    // A null buffer clears the attribute, and drawTriangles then refuses a program that reads it.
    if (!buffer) {
        vertices_[index] = {};
        return;
    }
    requireOwn(*buffer, "VertexBuffer3D");
    const VertexFormat f = vertexFormatNamed(format);
    // Width is counted in 32-bit values: a byte format packs into one value, and a float format
    // takes one per component. Example: three floats at offset 2 in a 4-value vertex need 5 values
    // and are refused.
    const int width = f.bytes ? 1 : f.components;
    if (bufferOffset < 0 || bufferOffset + width > buffer->data32PerVertex())
        rt::throwError(
            rt::String(named("setVertexBufferAt", "offset " + std::to_string(bufferOffset) + " and format \"" +
                                                      format.str() + "\" do not fit a vertex of " +
                                                      std::to_string(buffer->data32PerVertex()) + " values")));
    vertices_[index] = {buffer, bufferOffset, f};
}

void Context3D::setTextureAt(int sampler, TextureBase* texture) {
    requireLive("setTextureAt");
    if (sampler < 0 || sampler > 7)
        rt::throwError(rt::String(named("setTextureAt", "there is no sampler " + std::to_string(sampler))));
    if (texture) requireOwn(*texture, "TextureBase");
    // The texture is only recorded here; it is bound and checked against the program in
    // applyDrawState.
    textures_[sampler] = texture;
}

void Context3D::setSamplerStateAt(int sampler, const rt::String& wrap, const rt::String& filter,
                                  const rt::String& mipfilter) {
    requireLive("setSamplerStateAt");
    if (sampler < 0 || sampler > 7)
        rt::throwError(rt::String(named("setSamplerStateAt", "there is no sampler " + std::to_string(sampler))));
    // The override replaces the program's own sampler state for this sampler at draw time; the
    // filter text sets both the linear filtering and the anisotropy.
    SamplerState s;
    wrapNamed(wrap, s);
    s.linear = linearFilterNamed(filter);
    s.mip = mipFilterNamed(mipfilter);
    s.anisotropy = anisotropyNamed(filter);
    samplerOverrides_[sampler] = s;
}

void Context3D::setBlendFactors(const rt::Dynamic& sourceFactor, const rt::Dynamic& destinationFactor) {
    requireLive("setBlendFactors");
    // Both factors are converted before either is stored.
    const GLenum s = blendFactorNamed(sourceFactor), d = blendFactorNamed(destinationFactor);
    blendSource_ = s;
    blendDestination_ = d;
}

void Context3D::setDepthTest(bool depthMask, const rt::Dynamic& passCompareMode) {
    requireLive("setDepthTest");
    depthFunc_ = compareModeNamed(passCompareMode);
    depthMask_ = depthMask;
}

void Context3D::setCulling(const rt::Dynamic& triangleFaceToCull) {
    requireLive("setCulling");
    cullFace_ = triangleFaceNamed(triangleFaceToCull);
}

void Context3D::setColorMask(bool red, bool green, bool blue, bool alpha) {
    requireLive("setColorMask");
    colorMask_[0] = red, colorMask_[1] = green, colorMask_[2] = blue, colorMask_[3] = alpha;
}

void Context3D::setStencilActions(const rt::Dynamic& triangleFace, const rt::Dynamic& compareMode,
                                  const rt::Dynamic& actionOnBothPass, const rt::Dynamic& actionOnDepthFail,
                                  const rt::Dynamic& actionOnDepthPassStencilFail) {
    requireLive("setStencilActions");
    // Null arguments take the defaults of both faces, always, and keep. A face that converts to 0
    // is stored as both faces.
    auto orDefault = [](const rt::Dynamic& v, const char* fallback) { return v.isNull() ? rt::Dynamic(fallback) : v; };
    const GLenum face = triangleFaceNamed(orDefault(triangleFace, "frontAndBack"));
    const GLenum func = compareModeNamed(orDefault(compareMode, "always"));
    const GLenum pass = stencilActionNamed(orDefault(actionOnBothPass, "keep"));
    const GLenum depthFail = stencilActionNamed(orDefault(actionOnDepthFail, "keep"));
    const GLenum fail = stencilActionNamed(orDefault(actionOnDepthPassStencilFail, "keep"));
    stencilFace_ = face ? face : GL_FRONT_AND_BACK;
    stencilFunc_ = func;
    stencilPass_ = pass, stencilDepthFail_ = depthFail, stencilFail_ = fail;
}

void Context3D::setStencilReferenceValue(unsigned referenceValue, unsigned readMask, unsigned writeMask) {
    requireLive("setStencilReferenceValue");
    // Masked to 8 bits to match the 8-bit stencil of the depth-stencil buffer, so 0x1FF becomes
    // 0xFF.
    stencilRef_ = referenceValue & 0xff, stencilReadMask_ = readMask & 0xff, stencilWriteMask_ = writeMask & 0xff;
}

void Context3D::setScissorRectangle(const Rectangle* rectangle) {
    requireLive("setScissorRectangle");
    // Stored in target coordinates; bindTarget turns it into GL rows.
    if (rectangle) scissor_ = geom::Box{rectangle->x, rectangle->y, rectangle->width, rectangle->height};
    else scissor_.reset();
}

void Context3D::setRenderToTexture(TextureBase* texture, bool enableDepthAndStencil, int antiAlias,
                                   int surfaceSelector) {
    requireLive("setRenderToTexture");
    // A null texture means the back buffer.
    if (!texture) {
        setRenderToBackBuffer();
        return;
    }
    requireOwn(*texture, "TextureBase");
    // A flat texture has side 0 only; a cube has sides 0 to 5.
    if (surfaceSelector < 0 || surfaceSelector >= (texture->isCube() ? 6 : 1))
        rt::throwError(
            rt::String(named("setRenderToTexture", "the texture has no side " + std::to_string(surfaceSelector))));
    // The previous texture's multisampled drawing is resolved before the multisample target is
    // reconfigured for the new texture's size.
    resolveRenderTexture();
    renderTexture_ = texture;
    renderFace_ = surfaceSelector;
    renderDepth_ = enableDepthAndStencil;
    textureSamples_.configure(texture->width(), texture->height(), MultisampleTarget::samplesFor(antiAlias),
                              enableDepthAndStencil);
}

void Context3D::setRenderToBackBuffer() {
    requireLive("setRenderToBackBuffer");
    resolveRenderTexture();
    renderTexture_ = nullptr;
    textureSamples_.free();
}

void Context3D::applyDrawState(const Program3D& program) {
    const Program3D::Linked& p = program.linked();
    glUseProgram(p.program);
    // The program receives -1 when drawing into a texture and 1 otherwise, the same mirroring that
    // the front-face choice below follows.
    program.uploadConstants(vc_, fc_, renderTexture_ ? -1.f : 1.f);
    program.applyUniforms();

    // ONE with ZERO just replaces the destination, so blending is switched off.
    if (blendSource_ == GL_ONE && blendDestination_ == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(blendSource_, blendDestination_);
    }
    // Depth testing needs a depth buffer on the current target, taken from the render texture's
    // request or from the back buffer's configuration.
    const bool depth = renderTexture_ ? renderDepth_ : depthAndStencil_;
    if (depth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(depthFunc_);
        glDepthMask(depthMask_ ? GL_TRUE : GL_FALSE);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // Front faces wind clockwise on screen; drawing into a texture mirrors the picture.
    glFrontFace(renderTexture_ ? GL_CCW : GL_CW);
    if (cullFace_) {
        glEnable(GL_CULL_FACE);
        glCullFace(cullFace_);
    } else {
        glDisable(GL_CULL_FACE);
    }
    glColorMask(colorMask_[0], colorMask_[1], colorMask_[2], colorMask_[3]);
    // Stencil testing is on only with a depth-stencil buffer and settings other than the defaults
    // of always and keep for every action.
    const bool stencil = depth && !(stencilFunc_ == GL_ALWAYS && stencilPass_ == GL_KEEP &&
                                    stencilDepthFail_ == GL_KEEP && stencilFail_ == GL_KEEP);
    if (stencil) {
        glEnable(GL_STENCIL_TEST);
        glStencilFuncSeparate(stencilFace_, stencilFunc_, GLint(stencilRef_), stencilReadMask_);
        glStencilOpSeparate(stencilFace_, stencilFail_, stencilDepthFail_, stencilPass_);
        glStencilMask(stencilWriteMask_);
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    for (int i = 0; i < 8; ++i) {
        const Program3D::Sampler& s = p.samplers[i];
        // Only samplers the program reads are checked and bound. A missing texture, a cube texture
        // read as flat or the other way round, or reading the texture being drawn into throws, and
        // the enclosing scope restores the partly applied state.
        if (s.location < 0) continue;
        TextureBase* t = textures_[i].get();
        if (!t)
            rt::throwError(rt::String(named("drawTriangles", "sampler fs" + std::to_string(i) + " has no texture")));
        requireOwn(*t, "TextureBase");
        if (t->isCube() != s.cube)
            rt::throwError(rt::String(named("drawTriangles", "sampler fs" + std::to_string(i) + " reads a " +
                                                                 (s.cube ? "cube" : "flat") + " texture")));
        if (t == renderTexture_.get())
            rt::throwError(rt::String(named("drawTriangles", "a texture cannot be read while it is drawn into")));
        // A setSamplerStateAt override wins over the program's state.
        const SamplerState& state = samplerOverrides_[i] ? *samplerOverrides_[i] : s.state;
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(t->target(), t->name());
        // Sizes that are not powers of two only clamp in OpenGL ES 2.
        const bool pot = t->powerOfTwo();
        glTexParameteri(t->target(), GL_TEXTURE_MIN_FILTER, GLint(state.minFilter(t->mipmapsComplete())));
        glTexParameteri(t->target(), GL_TEXTURE_MAG_FILTER, GLint(state.magFilter()));
        glTexParameteri(t->target(), GL_TEXTURE_WRAP_S, pot && state.repeatU ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        glTexParameteri(t->target(), GL_TEXTURE_WRAP_T, pot && state.repeatV ? GL_REPEAT : GL_CLAMP_TO_EDGE);
        // Anisotropy is set only when the driver offers more than 1, nearest filtering asks for 1,
        // and the value never exceeds the driver's limit.
        if (maxAnisotropy_ > 1)
            glTexParameterf(t->target(), GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            std::min(float(state.linear ? state.anisotropy : 1), maxAnisotropy_));
    }
}

// One scope serves a whole batch; depth counts nested beginBatch calls.
struct Context3D::BatchState {
    explicit BatchState(unsigned* enabledAttributes) : scope(enabledAttributes) {}
    RendererStateScope scope;
    int depth = 1;
};

void Context3D::beginBatch() {
    requireLive("beginBatch");
    // Nested begins only add to the count. The outermost one makes the scope, and the endBatch
    // that brings the count back to 0 destroys it, which restores the renderer's state once.
    if (batch_) ++batch_->depth;
    else batch_ = std::make_unique<BatchState>(&enabledAttributes_);
}

void Context3D::endBatch() {
    // An endBatch without a batch does nothing.
    if (batch_ && --batch_->depth == 0) batch_.reset();
}

// Brackets a scope with beginBatch and endBatch, so an exception cannot leave a batch open.
Context3D::Batch::Batch(Context3D& context) : context_(context) { context.beginBatch(); }

Context3D::Batch::~Batch() { context_.endBatch(); }

void Context3D::drawTriangles(IndexBuffer3D* indexBuffer, int firstIndex, int numTriangles) {
    requireBackBuffer("drawTriangles");
    if (!indexBuffer) rt::throwError(rt::String(named("drawTriangles", "the index buffer is null")));
    requireOwn(*indexBuffer, "IndexBuffer3D");
    if (!program_) rt::throwError(rt::String(named("drawTriangles", "no program is set")));
    const int total = indexBuffer->numIndices();
    if (firstIndex < 0 || firstIndex > total)
        rt::throwError(
            rt::String(named("drawTriangles", "first index " + std::to_string(firstIndex) + " is outside the buffer")));
    // A negative count draws all whole triangles after firstIndex: 10 indices from index 1 leave 9
    // indices, which is 3 triangles. Otherwise each triangle takes 3 indices.
    const int count = numTriangles < 0 ? (total - firstIndex) / 3 * 3 : numTriangles * 3;
    if (firstIndex + count > total)
        rt::throwError(rt::String(named("drawTriangles", std::to_string(numTriangles) + " triangles from index " +
                                                             std::to_string(firstIndex) + " need more than the " +
                                                             std::to_string(total) + " indices")));
    // Zero triangles return before any GL call.
    if (count == 0) return;
    const Program3D::Linked& linked = program_->linked();
    // The highest index used is checked below against each attribute's vertex count.
    const int highest = indexBuffer->maxIndex(firstIndex, count);

    // In a batch the renderer's state stays set aside until the batch ends.
    std::optional<RendererStateScope> scope;
    if (!batch_) scope.emplace(&enabledAttributes_);
    bindTarget();
    applyDrawState(*program_);
    for (int i = 0; i < 8; ++i) {
        // Arrays the program does not read are switched off if this context left them on.
        if (!(linked.attributes & (1u << i))) {
            if (enabledAttributes_ & (1u << i)) glDisableVertexAttribArray(GLuint(i));
            continue;
        }
        const VertexInput& in = vertices_[i];
        if (!in.buffer)
            rt::throwError(
                rt::String(named("drawTriangles", "attribute va" + std::to_string(i) + " has no vertex buffer")));
        requireOwn(*in.buffer, "VertexBuffer3D");
        if (highest >= in.buffer->numVertices())
            rt::throwError(rt::String(named("drawTriangles", "index " + std::to_string(highest) + " is past the " +
                                                                 std::to_string(in.buffer->numVertices()) +
                                                                 " vertices of attribute va" + std::to_string(i))));
        glBindBuffer(GL_ARRAY_BUFFER, in.buffer->name());
        const GLsizei stride = in.buffer->data32PerVertex() * 4;
        // Stride and offset are counted in 32-bit values, hence the factor of 4; byte formats read
        // four normalised unsigned bytes.
        const void* offset = reinterpret_cast<const void*>(size_t(in.offset) * 4);
        if (in.format.bytes) glVertexAttribPointer(GLuint(i), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset);
        else glVertexAttribPointer(GLuint(i), in.format.components, GL_FLOAT, GL_FALSE, stride, offset);
        glEnableVertexAttribArray(GLuint(i));
    }
    // Records what is now enabled, so the next draw in a batch can switch off what it no longer
    // needs.
    enabledAttributes_ = linked.attributes & 0xffu;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer->name());
    // Indices are 16-bit, so the offset is firstIndex * 2 bytes.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(size_t(firstIndex) * 2));
}

rt::Ref<VertexBuffer3D> Context3D::createVertexBuffer(int numVertices, int data32PerVertex) {
    requireLive("createVertexBuffer");
    // Each resource is made with this context, and requireLive means a disposed context makes
    // none.
    return rt::make<VertexBuffer3D>(*this, numVertices, data32PerVertex);
}

rt::Ref<IndexBuffer3D> Context3D::createIndexBuffer(int numIndices) {
    requireLive("createIndexBuffer");
    return rt::make<IndexBuffer3D>(*this, numIndices);
}

rt::Ref<Texture> Context3D::createTexture(int width, int height, const rt::String& format,
                                          bool optimizeForRenderToTexture, int) {
    requireLive("createTexture");
    return rt::make<Texture>(*this, width, height, format, optimizeForRenderToTexture);
}

rt::Ref<CubeTexture> Context3D::createCubeTexture(int size, const rt::String& format, bool optimizeForRenderToTexture) {
    requireLive("createCubeTexture");
    return rt::make<CubeTexture>(*this, size, format, optimizeForRenderToTexture);
}

rt::Ref<RectangleTexture> Context3D::createRectangleTexture(int width, int height, const rt::String& format,
                                                            bool optimizeForRenderToTexture) {
    requireLive("createRectangleTexture");
    return rt::make<RectangleTexture>(*this, width, height, format, optimizeForRenderToTexture);
}

rt::Ref<Program3D> Context3D::createProgram() {
    requireLive("createProgram");
    return rt::make<Program3D>(*this);
}

void Context3D::dispose() {
    // Returns at once when the context is already disposed.
    if (!life_->context) return;
    // Every registered resource gives up its GL objects, and clearing life_->context then makes
    // requireLive refuse later calls.
    for (Resource3D* r : life_->resources) r->releaseGl();
    life_->context = nullptr;
    program_ = nullptr;
    renderTexture_ = nullptr;
    for (auto& v : vertices_) v = {};
    for (auto& t : textures_) t = nullptr;
    freeBuffer(back_);
    freeBuffer(front_);
    backSamples_.free();
    textureSamples_.free();
    presented_ = false;
}

rt::String Context3D::driverInfo() const {
    if (!life_->context) return rt::String("Disposed");
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Null GL strings read as empty.
    return rt::String(std::string("OpenGL ES ") + (version ? version : "") + " (" + (renderer ? renderer : "") + ")");
}

}  // namespace nme
