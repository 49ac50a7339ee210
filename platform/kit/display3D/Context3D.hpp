#pragma once
// nme.display3D.Context3D: one GPU layer's drawing context over OpenGL ES 2. It draws into its
// own back buffer; present() hands the picture to the stage, which shows it below the display
// list. Everything it makes dies with it: after dispose() those objects throw when used.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kit/display3D/LayerNames.hpp"
#include "kit/display3D/MultisampleTarget.hpp"
#include "kit/display3D/Resource3D.hpp"
#include "kit/display3D/SamplerState.hpp"
#include "kit/events/EventDispatcher.hpp"
#include "kit/geom/GeomMath.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/core/Containers.hpp"

namespace nme {

class BitmapData;
class ByteArray;
class CubeTexture;
class IndexBuffer3D;
class Matrix3D;
class Program3D;
class Rectangle;
class RectangleTexture;
class Texture;
class TextureBase;
class VertexBuffer3D;

class Context3D : public EventDispatcher {
    RT_CLASS(Context3D)
public:
    // Needs a current OpenGL ES 2 context.
    Context3D();
    ~Context3D() override;

    void configureBackBuffer(int width, int height, int antiAlias, bool enableDepthAndStencil = true);
    void clear(double red = 0, double green = 0, double blue = 0, double alpha = 1, double depth = 1,
               unsigned stencil = 0, unsigned mask = 0xffffffff);
    void present();
    void drawTriangles(IndexBuffer3D* indexBuffer, int firstIndex = 0, int numTriangles = -1);
    // The back buffer's picture (before present) into the bitmap, from its top-left corner.
    void drawToBitmapData(BitmapData* destination);

    void setProgram(Program3D* program);
    void setProgramConstantsFromMatrix(const rt::String& programType, int firstRegister, const Matrix3D& matrix,
                                       bool transposedMatrix = false);
    void setProgramConstantsFromVector(const rt::String& programType, int firstRegister, const float* data,
                                       int numRegisters);
    void setProgramConstantsFromVector(const rt::String& programType, int firstRegister, const rt::Ref<rt::Array>& data,
                                       int numRegisters = -1);
    // Little-endian floats, four a register, from `byteArrayOffset` on.
    void setProgramConstantsFromByteArray(const rt::String& programType, int firstRegister, int numRegisters,
                                          const ByteArray* data, int byteArrayOffset);
    void setVertexBufferAt(int index, VertexBuffer3D* buffer, int bufferOffset = 0,
                           const rt::String& format = "float4");
    void setTextureAt(int sampler, TextureBase* texture);
    void setSamplerStateAt(int sampler, const rt::String& wrap, const rt::String& filter, const rt::String& mipfilter);

    // Factors, modes and faces by name ("sourceAlpha", "less", "back") or by the kit's numbers.
    void setBlendFactors(const rt::Dynamic& sourceFactor, const rt::Dynamic& destinationFactor);
    void setDepthTest(bool depthMask, const rt::Dynamic& passCompareMode);
    void setCulling(const rt::Dynamic& triangleFaceToCull);
    void setColorMask(bool red, bool green, bool blue, bool alpha);
    void setStencilActions(const rt::Dynamic& triangleFace = "frontAndBack", const rt::Dynamic& compareMode = "always",
                           const rt::Dynamic& actionOnBothPass = "keep", const rt::Dynamic& actionOnDepthFail = "keep",
                           const rt::Dynamic& actionOnDepthPassStencilFail = "keep");
    void setStencilReferenceValue(unsigned referenceValue, unsigned readMask = 255, unsigned writeMask = 255);
    // Null turns the scissor off.
    void setScissorRectangle(const Rectangle* rectangle);
    void setRenderToTexture(TextureBase* texture, bool enableDepthAndStencil = false, int antiAlias = 0,
                            int surfaceSelector = 0);
    void setRenderToBackBuffer();

    rt::Ref<VertexBuffer3D> createVertexBuffer(int numVertices, int data32PerVertex);
    rt::Ref<IndexBuffer3D> createIndexBuffer(int numIndices);
    rt::Ref<Texture> createTexture(int width, int height, const rt::String& format, bool optimizeForRenderToTexture,
                                   int streamingLevels = 0);
    rt::Ref<CubeTexture> createCubeTexture(int size, const rt::String& format, bool optimizeForRenderToTexture);
    rt::Ref<RectangleTexture> createRectangleTexture(int width, int height, const rt::String& format,
                                                     bool optimizeForRenderToTexture);
    rt::Ref<Program3D> createProgram();

    // Frees the back buffer and everything the context made; the context cannot be used again.
    void dispose();
    bool disposed() const { return !life_->context; }

    rt::String driverInfo() const;
    int backBufferWidth() const { return width_; }
    int backBufferHeight() const { return height_; }
    // The most samples an "anisotropic<N>x" filter takes here; 1 when the driver cannot.
    float maxAnisotropy() const { return maxAnisotropy_; }
    static constexpr int kMaxBackBuffer = 4096;
    // The profile the layer asked for ("baseline" when it named none).
    rt::String profile = rt::String("baseline");
    bool enableErrorChecking = false;

    // Many draws in a row: the renderer's GL state is set aside once for all of them, not around
    // each draw, so consecutive draws only change what differs. Nothing but this context may use
    // the GL context while a batch is open. Batches nest.
    class Batch {
    public:
        explicit Batch(Context3D& context);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        Context3D& context_;
    };
    void beginBatch();
    void endBatch();

    const std::shared_ptr<Context3DLife>& life() const { return life_; }
    // OpenGL answers only on the thread whose context is current: the one that made this.
    void requireOwnThread(std::string_view what) const;
    // The last presented picture, for the stage's compositing.
    Renderer::LayerImage layerImage() const;

private:
    struct Buffer {
        GLuint framebuffer = 0, color = 0, depth = 0;
    };
    struct VertexInput {
        rt::Ref<VertexBuffer3D> buffer;
        int offset = 0;
        VertexFormat format{4, false};
    };
    void requireLive(const char* operation) const;
    void requireBackBuffer(const char* operation) const;
    // Live, and made by this context.
    void requireOwn(const Resource3D& resource, const char* what) const;
    static Buffer makeBuffer(int width, int height, bool depthAndStencil);
    static void freeBuffer(Buffer& b);
    // Binds where drawing goes and the state every draw and clear shares.
    void bindTarget();
    // Averages a multisampled texture target into its texture.
    void resolveRenderTexture();
    void applyDrawState(const Program3D& program);
    float* constants(const rt::String& programType, int firstRegister, int numRegisters, const char* operation);

    struct BatchState;
    std::unique_ptr<BatchState> batch_;
    unsigned enabledAttributes_ = 0;  // the vertex arrays left on, in a batch

    std::shared_ptr<Context3DLife> life_;
    float maxAnisotropy_ = 1;  // 1 when the driver has no anisotropic filtering
    std::thread::id thread_ = std::this_thread::get_id();
    int width_ = 0, height_ = 0;
    bool depthAndStencil_ = true;
    Buffer back_, front_;
    // Where drawing goes instead, when antiAlias asked for samples: resolved into back_ at present.
    MultisampleTarget backSamples_;
    bool presented_ = false;
    uint64_t presents_ = 0;

    rt::Ref<TextureBase> renderTexture_;
    int renderFace_ = 0;
    bool renderDepth_ = false;
    MultisampleTarget textureSamples_;  // the same for the texture drawn into

    rt::Ref<Program3D> program_;
    VertexInput vertices_[8];
    rt::Ref<TextureBase> textures_[8];
    std::optional<SamplerState> samplerOverrides_[8];
    float vc_[128 * 4] = {};
    float fc_[28 * 4] = {};

    GLenum blendSource_ = GL_ONE, blendDestination_ = GL_ZERO;
    bool depthMask_ = true;
    GLenum depthFunc_ = GL_LESS;
    GLenum cullFace_ = 0;
    bool colorMask_[4] = {true, true, true, true};
    std::optional<geom::Box> scissor_;
    GLenum stencilFace_ = GL_FRONT_AND_BACK, stencilFunc_ = GL_ALWAYS;
    GLenum stencilPass_ = GL_KEEP, stencilDepthFail_ = GL_KEEP, stencilFail_ = GL_KEEP;
    unsigned stencilRef_ = 0, stencilReadMask_ = 255, stencilWriteMask_ = 255;
};

}  // namespace nme
