/*
 * Generates GLSL ES source for the material, sky box and segment shaders. A ShaderKey selects the
 * features a material shader contains. Vertex constants arrive in vc and fragment constants in fc,
 * and the caller must fill registers to match the layout used here. Lights take three registers
 * each, starting at kLightRegister.
 */
#include "kit3d/materials/compilation/ShaderBuilder.hpp"

namespace away3d {

// World-space positions and distances reach far beyond medium precision (its largest number is
// 65504, so a distance stops at about 256 units): high precision wherever the driver has it.
const char* const kFragmentPrecision =
    "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n";

std::string ShaderKey::id() const {
    // Flags and counts are joined with letter markers: textured with 2 directional and 1 point
    // light and nothing else gives "10d2p10000t0".
    return std::to_string(textured) + std::to_string(vertexColors) + "d" + std::to_string(directionalLights) + "p" +
           std::to_string(pointLights) + std::to_string(envMap) + std::to_string(fog) + std::to_string(fresnel) +
           std::to_string(water) + "t" + std::to_string(terrainLayers) + (lightProbe ? "p" : "");
}

std::string materialVertexShader(const ShaderKey& key) {
    std::string s =
        "attribute vec3 va0;\n"
        "attribute vec3 va1;\n"
        "attribute vec2 va2;\n";
    if (key.vertexColors) s += "attribute vec4 va3;\nvarying vec4 vColor;\n";
    // vc[0..3] hold the model-view-projection matrix, vc[4..7] the model matrix and vc[8..10] the
    // normal-matrix rows, so lighting uses world-space vPosition and vNormal.
    s += "uniform vec4 vc[128];\n"
         "varying vec3 vPosition;\n"
         "varying vec3 vNormal;\n"
         "varying vec2 vUv;\n"
         "void main() {\n"
         "  mat4 mvp = mat4(vc[0], vc[1], vc[2], vc[3]);\n"
         "  mat4 model = mat4(vc[4], vc[5], vc[6], vc[7]);\n"
         "  mat3 normalMatrix = mat3(vc[8].xyz, vc[9].xyz, vc[10].xyz);\n"
         "  vPosition = (model * vec4(va0, 1.0)).xyz;\n"
         "  vNormal = normalMatrix * va1;\n"
         "  vUv = va2;\n";
    if (key.vertexColors) s += "  vColor = va3;\n";
    s += "  gl_Position = mvp * vec4(va0, 1.0);\n"
         "}\n";
    return s;
}

std::string materialFragmentShader(const ShaderKey& key) {
    std::string s = kFragmentPrecision;
    s += "uniform vec4 fc[28];\n"
         "varying vec3 vPosition;\n"
         "varying vec3 vNormal;\n"
         "varying vec2 vUv;\n";
    if (key.vertexColors) s += "varying vec4 vColor;\n";
    // Samplers: fs0 base or first terrain texture, fs1 environment cube, fs2 and fs3 wave maps,
    // fs4 terrain blend map, fs5 onward terrain layers, fs7 light probe.
    if (key.textured || key.terrainLayers > 0) s += "uniform sampler2D fs0;\n";
    if (key.envMap) s += "uniform samplerCube fs1;\n";
    if (key.water) s += "uniform sampler2D fs2;\nuniform sampler2D fs3;\n";
    if (key.terrainLayers > 0) s += "uniform sampler2D fs4;\n";
    for (int i = 0; i < key.terrainLayers; ++i) s += "uniform sampler2D fs" + std::to_string(5 + i) + ";\n";
    if (key.lightProbe) s += "uniform samplerCube fs7;\n";
    s += "void main() {\n  vec4 base = fc[0];\n";
    if (key.terrainLayers > 0) {
        s += "  vec4 blend = texture2D(fs4, vUv);\n"
             "  base.rgb = texture2D(fs0, vUv * fc[6].x).rgb;\n";
        static const char* channel[] = {"r", "g", "b"};
        // Each layer blends in by one channel of the blend map, r, g or b, tiled by fc[6].y, .z or
        // .w; both tables hold three entries.
        for (int i = 0; i < key.terrainLayers; ++i)
            s += "  base.rgb = mix(base.rgb, texture2D(fs" + std::to_string(5 + i) + ", vUv * fc[6]." + "yzw"[i] +
                 ").rgb, blend." + channel[i] + ");\n";
    } else if (key.textured) {
        // Dividing by alpha undoes premultiplication, skipped for fully transparent texels;
        // fc[0].a then scales the alpha.
        s += "  vec4 texel = texture2D(fs0, vUv);\n"
             // Textures hold premultiplied pixels.
             "  base = vec4(texel.a > 0.0 ? texel.rgb / texel.a : texel.rgb, texel.a * fc[0].a);\n";
    }
    if (key.vertexColors) s += "  base *= vColor;\n";
    s += "  vec3 normal = normalize(vNormal);\n";
    // The two wave maps, scrolled by fc[5].xy and fc[5].zw, sum to 0..2, and subtracting 1 centres
    // them; their x and y tilt the normal.
    if (key.water)
        s += "  vec3 wave = texture2D(fs2, vUv + fc[5].xy).xyz + texture2D(fs3, vUv + fc[5].zw).xyz - 1.0;\n"
             "  normal = normalize(normal + vec3(wave.x, 0.0, wave.y));\n";
    s += "  vec3 toEye = normalize(fc[1].xyz - vPosition);\n";
    if (key.lit()) {
        // Diffuse starts at the ambient colour in fc[2]; fc[1].w is the specular exponent.
        s += "  vec3 diffuse = fc[2].rgb;\n"
             "  vec3 specular = vec3(0.0);\n"
             "  vec3 toLight; float strength; float lambert;\n";
        int reg = ShaderKey::kLightRegister;
        // Registers per light: position or direction (w the inner radius), diffuse colour (w the
        // outer radius), specular colour; directional lights come first, then point lights. A
        // directional light's direction is negated so that it points towards the light.
        auto light = [&](bool point) {
            const std::string p = "fc[" + std::to_string(reg) + "]", d = "fc[" + std::to_string(reg + 1) + "]",
                              sp = "fc[" + std::to_string(reg + 2) + "]";
            // Point lights fade linearly from the inner to the outer radius: with 10 and 20, a
            // fragment 15 away gets 0.5; max stops equal radii dividing by zero.
            if (point)
                s += "  toLight = " + p +
                     ".xyz - vPosition;\n"
                     "  strength = clamp((" +
                     d + ".w - length(toLight)) / max(" + d + ".w - " + p +
                     ".w, 0.0001), 0.0, 1.0);\n"
                     "  toLight = normalize(toLight);\n";
            else s += "  toLight = -" + p + ".xyz;\n  strength = 1.0;\n";
            // Blinn-Phong: specular uses the half vector of light and eye, and only where the
            // surface faces the light.
            s += "  lambert = max(dot(normal, toLight), 0.0) * strength;\n"
                 "  diffuse += " +
                 d +
                 ".rgb * lambert;\n"
                 "  if (lambert > 0.0) specular += " +
                 sp + ".rgb * strength * pow(max(dot(normal, normalize(toLight + toEye)), 0.0), fc[1].w);\n";
            reg += 3;
        };
        for (int i = 0; i < key.directionalLights; ++i) light(false);
        for (int i = 0; i < key.pointLights; ++i) light(true);
        if (key.lightProbe) {
            s += "  vec4 probe = textureCube(fs7, normal);\n"
                 "  diffuse += (probe.a > 0.0 ? probe.rgb / probe.a : probe.rgb) * fc[6].w;\n";
        }
        // Schlick-style fresnel, with base fc[4].w and power fc[4].z, which strengthens specular
        // at grazing angles.
        if (key.fresnel)
            s += "  specular *= fc[4].w + (1.0 - fc[4].w) * pow(1.0 - max(dot(normal, toEye), 0.0), fc[4].z);\n";
        // Diffuse light is capped at 1, so it never brightens the base past its own colour;
        // specular is added on top.
        s += "  vec3 color = base.rgb * min(diffuse, vec3(1.0)) + specular;\n";
    } else {
        s += "  vec3 color = base.rgb;\n";
    }
    // fc[3].w sets how much of the reflected environment replaces the colour.
    if (key.envMap) s += "  color = mix(color, textureCube(fs1, reflect(-toEye, normal)).rgb, fc[3].w);\n";
    // Linear fog over eye distance from fc[4].x to fc[4].y, towards fc[3].rgb.
    if (key.fog)
        s += "  float fogAmount = clamp((length(fc[1].xyz - vPosition) - fc[4].x) / max(fc[4].y - fc[4].x, 0.0001), "
             "0.0, 1.0);\n"
             "  color = mix(color, fc[3].rgb, fogAmount);\n";
    // Premultiplied, as the layer blends it.
    s += "  gl_FragColor = vec4(clamp(color, 0.0, 1.0) * base.a, base.a);\n}\n";
    return s;
}

std::string skyBoxVertexShader() {
    return "attribute vec3 va0;\n"
           "uniform vec4 vc[128];\n"
           "varying vec3 vDirection;\n"
           "void main() {\n"
           "  vDirection = va0;\n"
           "  vec4 p = mat4(vc[0], vc[1], vc[2], vc[3]) * vec4(va0, 1.0);\n"
           // On the far plane, so everything else draws in front.
           "  gl_Position = p.xyww;\n"
           "}\n";
}

// The cube colour is un-premultiplied and drawn opaque; the direction is the untransformed vertex
// position.
std::string skyBoxFragmentShader() {
    return kFragmentPrecision + std::string(
                                    "uniform samplerCube fs0;\n"
                                    "varying vec3 vDirection;\n"
                                    "void main() {\n"
                                    "  vec4 c = textureCube(fs0, vDirection);\n"
                                    "  gl_FragColor = vec4(c.a > 0.0 ? c.rgb / c.a : c.rgb, 1.0);\n"
                                    "}\n");
}

std::string segmentVertexShader() {
    // Each vertex carries both ends of its segment and is pushed sideways in screen space by va2.x
    // times va2.y. vc[4].xy scales the screen units, and multiplying by a.w keeps the offset after
    // the perspective divide. Ends that coincide on screen fall back to a vertical offset.
    return "attribute vec3 va0;\n"
           "attribute vec3 va1;\n"
           "attribute vec2 va2;\n"
           "attribute vec4 va3;\n"
           "uniform vec4 vc[128];\n"
           "varying vec4 vColor;\n"
           "void main() {\n"
           "  mat4 mvp = mat4(vc[0], vc[1], vc[2], vc[3]);\n"
           "  vec4 a = mvp * vec4(va0, 1.0);\n"
           "  vec4 b = mvp * vec4(va1, 1.0);\n"
           "  vec2 screenA = a.xy / max(a.w, 0.0001);\n"
           "  vec2 screenB = b.xy / max(b.w, 0.0001);\n"
           "  vec2 along = (screenB - screenA) / vc[4].xy;\n"
           "  vec2 across = length(along) > 0.0 ? normalize(vec2(-along.y, along.x)) : vec2(0.0, 1.0);\n"
           "  a.xy += across * vc[4].xy * va2.x * va2.y * 0.5 * a.w;\n"
           "  vColor = va3;\n"
           "  gl_Position = a;\n"
           "}\n";
}

std::string segmentFragmentShader() {
    return kFragmentPrecision + std::string("varying vec4 vColor;\nvoid main() { gl_FragColor = vColor; }\n");
}

}  // namespace away3d
