// The script face of Context3D: names and numbers both accepted where the kit offers both.
#include "kit/display/BitmapData.hpp"
#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/CubeTexture.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/RectangleTexture.hpp"
#include "kit/display3D/Texture.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {

// Gives the fallback when the argument is null, so an explicit null from a script acts like an
// omitted argument, e.g. setSamplerStateAt(0, null) still wraps with "clamp".
rt::String textOr(const rt::Dynamic& v, const char* fallback) {
    return v.isNull() ? rt::String(fallback) : v.asString();
}

// The value stays a Dynamic and is not turned into text, so a caller may pass either a name or a
// kit number and the setter sees which one it was.
rt::Dynamic orDefault(const rt::Dynamic& v, const rt::Dynamic& fallback) { return v.isNull() ? fallback : v; }

}  // namespace

// Binds Context3D to its script class. Members with plain signatures are bound directly. Those
// with typed signatures use lambdas that read arguments by position and give null arguments their
// defaults. maxBackBufferWidth and maxBackBufferHeight both report the same kMaxBackBuffer
// constant.
RT_REGISTER(Context3D, "nme.display3D.Context3D", [](rt::ClassBuilder<Context3D>& b) {
    using A = rt::Args;
    // rt::defaults lists values for the last parameters in order. configureBackBuffer(w, h) gets
    // antiAlias 0 with depth and stencil on. clear() with no arguments clears to opaque black,
    // depth 1, stencil 0 and every mask bit. drawTriangles defaults to firstIndex 0 and
    // numTriangles -1.
    b.extends<EventDispatcher>()
        .method<&Context3D::configureBackBuffer>("configureBackBuffer(width, height, antiAlias, enableDepthAndStencil)",
                                                 rt::defaults(0, true))
        .method<&Context3D::clear>("clear(red, green, blue, alpha, depth, stencil, mask)",
                                   rt::defaults(0.0, 0.0, 0.0, 1.0, 1.0, 0u, 0xffffffffu))
        .method<&Context3D::present>("present")
        .method<&Context3D::drawTriangles>("drawTriangles(indexBuffer, firstIndex, numTriangles)", rt::defaults(0, -1))
        .method<&Context3D::drawToBitmapData>("drawToBitmapData(destination)")
        .method<&Context3D::setProgram>("setProgram(program)")
        .method(
            "setProgramConstantsFromMatrix(programType: String, firstRegister: Int, matrix: nme.geom.Matrix3D, "
            "transposedMatrix: Bool = false)",
            4,
            [](Context3D& c, A a) -> rt::Dynamic {
                // The matrix is dereferenced when it is passed on, so a null matrix is turned into
                // a script error here before that happens.
                auto* m = rt::memberArg<Matrix3D*>(a, 2);
                if (!m) rt::throwError("Context3D.setProgramConstantsFromMatrix: the matrix is null");
                // The program type goes on as text, which the setter then reads as VERTEX or
                // FRAGMENT in any case and with or without underscores.
                c.setProgramConstantsFromMatrix(rt::arg(a, 0).asString(), rt::arg(a, 1).asInt(), *m,
                                                rt::arg(a, 3).asBool());
                return rt::Dynamic();
            })
        .method(
            "setProgramConstantsFromVector(programType: String, firstRegister: Int, data: Array<Float>, numRegisters: "
            "Int = -1)",
            4,
            [](Context3D& c, A a) -> rt::Dynamic {
                // The array is passed as a reference and not copied. numRegisters is -1 when
                // omitted, as the signature declares.
                c.setProgramConstantsFromVector(rt::arg(a, 0).asString(), intArg(a, 1, 0),
                                                rt::memberArg<rt::Ref<rt::Array>>(a, 2), intArg(a, 3));
                return rt::Dynamic();
            })
        .method<&Context3D::setProgramConstantsFromByteArray>(
            "setProgramConstantsFromByteArray(programType, firstRegister, numRegisters, data, byteArrayOffset)")
        .method(
            "setVertexBufferAt(index: Int, buffer: nme.display3D.VertexBuffer3D, bufferOffset: Int = 0, format: String "
            "= \"float4\")",
            4,
            [](Context3D& c, A a) -> rt::Dynamic {
                // The format falls back to "float4", which vertexFormatNamed reads as four float
                // components. Passing "FLOAT_2" gives two.
                c.setVertexBufferAt(intArg(a, 0, 0), rt::memberArg<VertexBuffer3D*>(a, 1), intArg(a, 2),
                                    textOr(rt::arg(a, 3), "float4"));
                return rt::Dynamic();
            })
        .method<&Context3D::setTextureAt>("setTextureAt(sampler, texture)")
        .method(
            "setSamplerStateAt(sampler: Int, wrap: String = \"clamp\", filter: String = \"linear\", mipfilter: String "
            "= \"mipnone\")",
            4,
            [](Context3D& c, A a) -> rt::Dynamic {
                // Each text argument falls back to the lower-case form of a registered enum name:
                // clamp (wrap mode), linear (texture filter) and mipnone (mip filter).
                c.setSamplerStateAt(rt::arg(a, 0).asInt(), textOr(rt::arg(a, 1), "clamp"),
                                    textOr(rt::arg(a, 2), "linear"), textOr(rt::arg(a, 3), "mipnone"));
                return rt::Dynamic();
            })
        .method<&Context3D::setBlendFactors>("setBlendFactors(sourceFactor, destinationFactor)")
        .method("setDepthTest(depthMask: Bool, passCompareMode: String = \"less\")", 2,
                [](Context3D& c, A a) -> rt::Dynamic {
                    // Wrapping "less" as a Dynamic keeps numbers working.
                    // Context3DCompareMode.LESS (4) reaches setDepthTest unchanged, and so does
                    // the name.
                    c.setDepthTest(rt::arg(a, 0).asBool(), orDefault(rt::arg(a, 1), rt::Dynamic("less")));
                    return rt::Dynamic();
                })
        .method<&Context3D::setCulling>("setCulling(triangleFaceToCull)")
        .method<&Context3D::setColorMask>("setColorMask(red, green, blue, alpha)")
        .method<&Context3D::setStencilActions>(
            "setStencilActions(triangleFace, compareMode, actionOnBothPass, actionOnDepthFail, "
            "actionOnDepthPassStencilFail)")
        .method<&Context3D::setStencilReferenceValue>("setStencilReferenceValue(referenceValue, readMask, writeMask)",
                                                      rt::defaults(255u, 255u))
        .method<&Context3D::setScissorRectangle>("setScissorRectangle(rectangle)")
        .method<&Context3D::setRenderToTexture>(
            "setRenderToTexture(texture, enableDepthAndStencil, antiAlias, surfaceSelector)", rt::defaults(false, 0, 0))
        .method<&Context3D::setRenderToBackBuffer>("setRenderToBackBuffer")
        .method<&Context3D::createVertexBuffer>("createVertexBuffer(numVertices, data32PerVertex)")
        .method<&Context3D::createIndexBuffer>("createIndexBuffer(numIndices)")
        .method(
            "createTexture(width: Int, height: Int, format: String = \"bgra\", optimizeForRenderToTexture: Bool = "
            "false, streamingLevels: Int = 0): nme.display3D.textures.Texture",
            5,
            [](Context3D& c, A a) -> rt::Dynamic {
                // An omitted or null format becomes "bgra", the lower-case form of
                // Context3DTextureFormat.BGRA. The result is wrapped as a Dynamic so the script
                // receives the texture object.
                return rt::Dynamic(c.createTexture(rt::arg(a, 0).asInt(), rt::arg(a, 1).asInt(),
                                                   textOr(rt::arg(a, 2), "bgra"), rt::arg(a, 3).asBool(),
                                                   rt::arg(a, 4).asInt()));
            })
        .method(
            "createCubeTexture(size: Int, format: String = \"bgra\", optimizeForRenderToTexture: Bool = false): "
            "nme.display3D.textures.CubeTexture",
            3,
            [](Context3D& c, A a) -> rt::Dynamic {
                // A cube texture takes a single size for all its square sides. The format falls
                // back to "bgra" as in createTexture.
                return rt::Dynamic(
                    c.createCubeTexture(rt::arg(a, 0).asInt(), textOr(rt::arg(a, 1), "bgra"), rt::arg(a, 2).asBool()));
            })
        .method(
            "createRectangleTexture(width: Int, height: Int, format: String = \"bgra\", optimizeForRenderToTexture: "
            "Bool = false): nme.display3D.textures.RectangleTexture",
            4,
            [](Context3D& c, A a) -> rt::Dynamic {
                // A rectangle texture has no streamingLevels argument, so only four arguments are
                // read. The format falls back as in createTexture.
                return rt::Dynamic(c.createRectangleTexture(rt::arg(a, 0).asInt(), rt::arg(a, 1).asInt(),
                                                            textOr(rt::arg(a, 2), "bgra"), rt::arg(a, 3).asBool()));
            })
        .method<&Context3D::createProgram>("createProgram")
        .method<&Context3D::dispose>("dispose")
        .property<&Context3D::driverInfo>("driverInfo")
        .property<&Context3D::backBufferWidth>("backBufferWidth")
        .property<&Context3D::backBufferHeight>("backBufferHeight")
        .field<&Context3D::enableErrorChecking>("enableErrorChecking")
        .field<&Context3D::profile>("profile", false)
        .property("maxBackBufferWidth", [](Context3D&) { return rt::Dynamic(Context3D::kMaxBackBuffer); })
        .property("maxBackBufferHeight", [](Context3D&) { return rt::Dynamic(Context3D::kMaxBackBuffer); });
});

}  // namespace nme
