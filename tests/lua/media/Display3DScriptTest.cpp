// A script draws on a GPU layer through Lib.Media.Display3D, on the software OpenGL driver.
#include <gtest/gtest.h>

#include "api/ApiTestSupport.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "lua/api/media/LuaMedia.hpp"
#include "runtime/thread/MainThread.hpp"

using apitest::LibVm;
using kestrin::lua::LuaMedia;

namespace {

// Lib with the Media table and a GPU layer under `Layer`, as the stage would hand it out.
rt::Ref<rt::Anon> libWithLayer() {
    // The Media table is built with neither a manager nor a session, and the layer is a fresh
    // Stage3D that has not yet asked for a context.
    return rt::makeAnon({{"Media", rt::Dynamic(LuaMedia::getDeclaration(nullptr, nullptr))},
                         {"Layer", rt::Dynamic(rt::make<nme::Stage3D>())}});
}

// Setup run before each test's chunks: it leaves the globals layer, created, c, vb, ib and
// pixelAfterDrawing for them. Each vertex is six numbers, xyz and then an rgb colour of (1, 0, 0),
// so a program that passes that colour through draws red. pixelAfterDrawing clears to (0, 0, 1, 1)
// and draws with whatever program and buffers are set. It then reads the pixel at (2, 13), low and
// to the left in the 16 by 16 back buffer and so inside the triangle.
const char* kSetUp = R"(
    local M, D = Lib.Media, Lib.Media.Display3D
    layer = Lib.Layer
    created = 0
    layer:addEventListener(M.Events.Event.CONTEXT3D_CREATE, function(e) created = created + 1 end)
    layer:requestContext3D()
    c = layer.context3D
    c:configureBackBuffer(16, 16, 0, true)
    -- x, y, z and a colour: one triangle over the lower left half
    vb = c:createVertexBuffer(3, 6)
    vb:uploadFromVector({-1, -1, 0, 1, 0, 0,  -1, 1, 0, 1, 0, 0,  1, -1, 0, 1, 0, 0}, 0, 3)
    ib = c:createIndexBuffer(3)
    ib:uploadFromVector({0, 1, 2}, 0, 3)
    function pixelAfterDrawing(program)
        c:clear(0, 0, 1, 1)
        c:drawTriangles(ib)
        local bmp = M.Display.BitmapData.new(16, 16)
        c:drawToBitmapData(bmp)
        return string.format('%08x', bmp:getPixel32(2, 13))
    end
)";

TEST(Display3DScript, AgalAndGlslProgramsDrawThroughTheTable) {
    // Both tests need the shared software offscreen context, since without it nothing can draw.
    ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
    LibVm lua(libWithLayer());
    lua.run(kSetUp);
    apitest::expectResults(lua, {{"created", "0"}});  // told on the next poll, not inside the request
    // Delivers the queued CONTEXT3D_CREATE event, after which the listener from the setup has
    // counted it once.
    rt::MainThread::runPending();
    // The AGAL chunk first draws with the program whose fragment output is the constant fc0, then
    // with the one that passes on the vertex colour, so the two reads are the green constant and
    // the red vertex colour. The GLSL chunk unbinds both AGAL vertex streams and binds the same
    // buffer by attribute name. Its .bgr turns the colour into (0, 0, 1), and adding the tint (0,
    // 1, 0, 0) gives (0, 1, 1), which reads back as ff00ffff.
    apitest::expectResults(lua, {
                                    {"created", "1"},
                                    {"c.profile .. ' ' .. c.maxBackBufferWidth", "baseline 4096"},
                                    {R"((function()
            local D = Lib.Media.Display3D
            local asm = D.Shaders.AGLSL.AGALMiniAssembler.new()
            local vs = asm:assemble('vertex', 'mov op, va0\nmov v0, va1')
            local fs = asm:assemble(D.Context3DProgramType.FRAGMENT, 'mov oc, v0')
            local p = c:createProgram()
            p:upload(vs, fs)
            c:setProgram(p)
            c:setVertexBufferAt(0, vb, 0, 'float3')
            c:setVertexBufferAt(1, vb, 3, D.Context3DVertexBufferFormat.FLOAT_3)
            c:setBlendFactors(D.Context3DBlendFactor.ONE, D.Context3DBlendFactor.ZERO)
            c:setCulling(D.Context3DTriangleFace.NONE)
            -- enumeration members and constants stand for the settings' names
            c:setSamplerStateAt(0, D.Context3DWrapMode.REPEAT, D.Context3DTextureFilter.NEAREST, D.Context3DMipFilter.MIPNONE)
            c:setStencilActions(D.Context3DTriangleFace.FRONT_AND_BACK, D.Context3DCompareMode.ALWAYS, 'keep')
            c:setDepthTest(false, D.Context3DCompareMode.LESS_EQUAL)
            -- constants from bytes: fc0 = (0, 1, 0, 1) turns the triangle green
            local bytes = Lib.Media.Utils.ByteArray.new()
            bytes.endian = 'littleEndian'
            for _, v in ipairs({0, 1, 0, 1}) do bytes:writeFloat(v) end
            c:setProgramConstantsFromByteArray('fragment', 0, 1, bytes, 0)
            local green = c:createProgram()
            green:upload(vs, asm:assemble('fragment', 'mov oc, fc0'))
            c:setProgram(green)
            local first = pixelAfterDrawing()
            c:setProgram(p)
            return first .. ' ' .. pixelAfterDrawing()
        end)())",
                                     "ff00ff00 ffff0000"},
                                    {R"((function()
            local G = Lib.Media.Display3D.Shaders.GLSL
            local vs = G.GLSLVertexShader.new([[
                attribute vec3 position; attribute vec3 color; varying vec3 shade;
                void main() { gl_Position = vec4(position, 1.0); shade = color.bgr; }]])
            local fs = G.GLSLFragmentShader.new([[
                precision mediump float; varying vec3 shade; uniform vec4 tint;
                void main() { gl_FragColor = vec4(shade, 1.0) + tint; }]])
            local p = G.GLSLProgram.new(c)
            p:upload(vs, fs)
            p:attach()
            c:setVertexBufferAt(0, nil)
            c:setVertexBufferAt(1, nil)
            p:setVertexBufferAt('position', vb, 0, 'float3')
            p:setVertexBufferAt('color', vb, 3, 'float3')
            p:setUniformFromVector('tint', {0, 1, 0, 0})
            return pixelAfterDrawing()
        end)())",
                                     "ff00ffff"},
                                });
}

// Each fault in a Display3D or BitmapData call must come back to the script as an error whose
// message holds the expected text.
TEST(Display3DScript, FaultsReachTheScriptAsErrors) {
    ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
    LibVm lua(libWithLayer());
    lua.run(kSetUp);
    // Cases run in order against one VM, so the dispose case leaves c disposed, and the c:clear()
    // case after it depends on that. The shader-compile message ends at its colon, so only that
    // prefix is matched and the driver's log after it may be anything.
    const struct {
        const char* chunk;
        const char* message;
    } cases[] = {
        {"Lib.Media.Display3D.Shaders.AGLSL.AGALMiniAssembler.new():assemble('vertex', 'mov op')",
         "AGALMiniAssembler: line 1: mov takes 2 operands, not 1"},
        {"local G = Lib.Media.Display3D.Shaders.GLSL; local p = G.GLSLProgram.new(c);"
         "p:upload(G.GLSLVertexShader.new('void main() { gl_Position = oops; }'), G.GLSLFragmentShader.new(''))",
         "Program3D: the vertex shader does not compile: "},
        {"c:setBlendFactors(770, 9999)", "\"9999\" is not a blend factor"},
        {"Lib.Media.Display.BitmapData._.loadFromBytes(nil)", "BitmapData.loadFromBytes: bytes is null"},
        {"Lib.Media.Display.BitmapData._.loadFromBytes(Lib.Media.Utils.ByteArray.new(8))", "unknown image format"},
        {"c:dispose(); vb:uploadFromVector({0, 0, 0, 0, 0, 0}, 0, 1)", "VertexBuffer3D: its Context3D is disposed"},
        {"c:clear()", "Context3D.clear: the context is disposed"},
    };
    for (const auto& k : cases)
        EXPECT_NE(apitest::failureOf(lua, k.chunk).find(k.message), std::string::npos)
            << k.chunk << " -> " << apitest::failureOf(lua, k.chunk);
    // Any error the VM still lists after the cases fails the test.
    for (const auto& e : lua.errors()) ADD_FAILURE() << e;
}

}  // namespace
