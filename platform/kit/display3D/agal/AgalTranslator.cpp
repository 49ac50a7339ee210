/*
 * Translates AGAL bytecode into GLSL ES source for one vertex or fragment program. translate
 * checks the header and that the rest divides into 24-byte tokens, then passes each token in order
 * to Writer. Writer decodes the opcode, destination and sources, builds a GLSL expression and
 * appends an assignment or control-flow line to its body. Along the way it records each attribute,
 * varying, temporary, constant and sampler it touches. finish then prints declarations for what
 * was recorded, zero-initialises temporaries and the output, appends the body and writes the final
 * colour or position.
 */
#include "kit/display3D/agal/AgalTranslator.hpp"

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "kit/display3D/agal/AgalFormat.hpp"
#include "runtime/core/Error.hpp"

namespace nme::agal {

namespace {

// These are little-endian reads, the inverse of the assembler's Out writer.
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t u64(const uint8_t* p) { return uint64_t(u32(p)) | uint64_t(u32(p + 4)) << 32; }

// Every decoding error names the zero-based token index and ends translation by throwing.
[[noreturn]] void fail(size_t token, const std::string& message) {
    rt::throwError(rt::String("AGAL: token " + std::to_string(token) + ": " + message));
}

struct Source {
    int number;
    int offset;
    int swizzle;
    int type;
    int indexType;
    int indexSelect;
    bool indirect;
};

// Unpacks the source word with the same bit layout the assembler's source() packs.
Source sourceOf(uint64_t v) {
    return Source{int(v & 0xffff),   int(v >> 16 & 0xff), int(v >> 24 & 0xff), int(v >> 32 & 15),
                  int(v >> 40 & 15), int(v >> 48 & 3),    (v >> 63) != 0};
}

const char* kComponents = "xyzw";

// Writer keeps state across tokens: the if-nesting depth, the constant array size, the register
// sets and the body text. token must be called once per token in order, and finish once at the
// end.
class Writer {
public:
    Writer(bool fragment, int version) : fragment_(fragment), version_(version) {}

    void token(size_t index, const uint8_t* t, Translation& out) {
        index_ = index;
        const uint32_t code = u32(t);
        const OpInfo* op = opOfCode(code);
        if (!op) fail(index, "opcode " + std::to_string(code) + " is not an AGAL operation");
        if (op->fragmentOnly && !fragment_) fail(index, std::string(op->name) + " is only for fragment programs");
        if (op->version2 && version_ < 2) fail(index, std::string(op->name) + " needs a version 2 program");
        const uint32_t dest = u32(t + 4);
        const uint64_t a = u64(t + 8), b = u64(t + 16);
        std::string expr;
        const std::string s1 = op->sources >= 1 ? source(sourceOf(a)) : "";
        // The second source is not read here for tex, whose word is a sampler, or for the matrix
        // ops, where it names the first matrix row that matrix() reads row by row.
        const std::string s2 = op->sources >= 2 && op->code != 0x28 && !op->matrixRows ? source(sourceOf(b)) : "";
        switch (op->code) {
            case 0x00:
                expr = s1;
                break;
            case 0x01:
                expr = "(" + s1 + " + " + s2 + ")";
                break;
            case 0x02:
                expr = "(" + s1 + " - " + s2 + ")";
                break;
            case 0x03:
                expr = "(" + s1 + " * " + s2 + ")";
                break;
            case 0x04:
                expr = "(" + s1 + " / " + s2 + ")";
                break;
            case 0x05:
                expr = "(vec4(1.0) / " + s1 + ")";
                break;
            case 0x06:
                expr = "min(" + s1 + ", " + s2 + ")";
                break;
            case 0x07:
                expr = "max(" + s1 + ", " + s2 + ")";
                break;
            case 0x08:
                expr = "fract(" + s1 + ")";
                break;
            case 0x09:
                expr = "sqrt(" + s1 + ")";
                break;
            case 0x0a:
                expr = "inversesqrt(" + s1 + ")";
                break;
            case 0x0b:
                expr = "pow(" + s1 + ", " + s2 + ")";
                break;
            case 0x0c:
                expr = "log2(" + s1 + ")";
                break;
            case 0x0d:
                expr = "exp2(" + s1 + ")";
                break;
            case 0x0e:
                // nrm and crs compute three-component results and pad them to vec4, with w set to
                // 0 and 1 respectively.
                expr = "vec4(normalize(" + s1 + ".xyz), 0.0)";
                break;
            case 0x0f:
                expr = "sin(" + s1 + ")";
                break;
            case 0x10:
                expr = "cos(" + s1 + ")";
                break;
            case 0x11:
                expr = "vec4(cross(" + s1 + ".xyz, " + s2 + ".xyz), 1.0)";
                break;
            case 0x12:
                // The dot product is broadcast to all four components so that a masked destination
                // can take any of them.
                expr = "vec4(dot(" + s1 + ".xyz, " + s2 + ".xyz))";
                break;
            case 0x13:
                expr = "vec4(dot(" + s1 + ", " + s2 + "))";
                break;
            case 0x14:
                expr = "abs(" + s1 + ")";
                break;
            case 0x15:
                expr = "(-" + s1 + ")";
                break;
            case 0x16:
                expr = "clamp(" + s1 + ", 0.0, 1.0)";
                break;
            case 0x17:
            case 0x18:
            case 0x19:
                expr = matrix(op->code, s1, sourceOf(b));
                break;
            case 0x1a:
            case 0x1b:
                // fail never returns, so control cannot fall through into the if cases.
                fail(index, "derivatives are not available on OpenGL ES 2");
            case 0x1c:
                // Branch ops compare only the x components. open emits the if line and raises
                // depth_ so that the following lines are indented inside it.
                open("(" + s1 + ".x == " + s2 + ".x)");
                return;
            case 0x1d:
                open("(" + s1 + ".x != " + s2 + ".x)");
                return;
            case 0x1e:
                open("(" + s1 + ".x >= " + s2 + ".x)");
                return;
            case 0x1f:
                open("(" + s1 + ".x < " + s2 + ".x)");
                return;
            case 0x20:
                if (depth_ == 0) fail(index, "els without an if");
                // The else line is printed one level out, at its if's indent, while depth_ stays
                // unchanged for the lines that follow.
                line("} else {", -1);
                return;
            case 0x21:
                if (depth_ == 0) fail(index, "eif without an if");
                --depth_;
                line("}");
                return;
            case 0x27:
                // kil discards the fragment when s1.x is negative. It writes no destination, so
                // the function returns before assign.
                line("if (" + s1 + ".x < 0.0) discard;");
                return;
            case 0x28:
                expr = texture(s1, b, out);
                break;
            case 0x29:
                expr = "vec4(greaterThanEqual(" + s1 + ", " + s2 + "))";
                break;
            case 0x2a:
                expr = "vec4(lessThan(" + s1 + ", " + s2 + "))";
                break;
            case 0x2b:
                expr = "sign(" + s1 + ")";
                break;
            case 0x2c:
                expr = "vec4(equal(" + s1 + ", " + s2 + "))";
                break;
            case 0x2d:
                expr = "vec4(notEqual(" + s1 + ", " + s2 + "))";
                break;
            default:
                fail(index, std::string(op->name) + " has no GLSL form here");
        }
        assign(dest, expr);
    }

    std::string finish(const Translation& t) const {
        // An if with no closing eif can only be detected here, after every token has been seen.
        if (depth_ != 0) rt::throwError("AGAL: an if has no eif");
        std::ostringstream o;
        if (fragment_)
            o << "#ifdef GL_FRAGMENT_PRECISION_HIGH\nprecision highp float;\n#else\nprecision mediump float;\n#endif\n";
        for (int n : attributes_) o << "attribute vec4 va" << n << ";\n";
        // The uniform array is declared only if some constant was read. Its size is the highest
        // index read plus one, or the full register count once any read was indirect.
        if (constants_ >= 0) o << "uniform vec4 " << (fragment_ ? "fc" : "vc") << "[" << constants_ << "];\n";
        for (int n : varyings_) o << "varying vec4 v" << n << ";\n";
        for (int i = 0; i < 8; ++i)
            if (t.samplers[i].used)
                o << "uniform " << (t.samplers[i].cube ? "samplerCube" : "sampler2D") << " fs" << i << ";\n";
        o << "void main() {\n";
        // Only temporaries that were referenced are declared. They and out0 start at zero, so
        // masked writes leave the other components defined.
        for (int n : temps_) o << "    vec4 " << temp() << n << " = vec4(0.0);\n";
        // Components a vertex program leaves unwritten reach the fragment program as zeros.
        if (!fragment_)
            for (int n : varyings_) o << "    v" << n << " = vec4(0.0);\n";
        o << "    vec4 out0 = vec4(0.0);\n";
        o << body_.str();
        if (fragment_) o << "    gl_FragColor = out0;\n";
        else o << "    gl_Position = vec4(out0.xy, out0.z * 2.0 - out0.w, out0.w);\n";
        o << "}\n";
        return o.str();
    }

private:
    const char* temp() const { return fragment_ ? "ft" : "vt"; }

    void line(const std::string& text, int indentShift = 0) {
        // Each line is indented four spaces for main plus four per open if. An indentShift of -1
        // places else at the level of its if.
        body_ << std::string(size_t(4 * (depth_ + 1 + indentShift)), ' ') << text << "\n";
    }
    void open(const std::string& condition) {
        line("if " + condition + " {");
        ++depth_;
    }

    // Rejects register types the program lacks and numbers at or past the table count for this
    // program and version. The checks that follow add the limits of the generated GLSL.
    void checkNumber(int type, int number) {
        const int count = registerCount(RegisterType(type), fragment_, version_);
        if (count == 0) fail(index_, "register type " + std::to_string(type) + " does not exist in this program");
        if (number >= count)
            fail(index_, "register " + std::to_string(number) + " of type " + std::to_string(type) + " is past the " +
                             std::to_string(count) + " there are");
        // The layer binds eight attributes, varyings and samplers, and OpenGL ES 2 has one colour output.
        if ((type == Attribute || type == Varying || type == Sampler) && number >= 8)
            fail(index_, "register " + std::to_string(number) + " is past the 8 the layer binds");
        if (type == Output && number > 0)
            fail(index_, "OpenGL ES 2 has one colour output, not " + std::to_string(number + 1));
    }

    // The register's GLSL name (constants without their index).
    std::string name(int type, int number) {
        // Naming a register also adds it to the set that finish declares, so only registers
        // actually referenced get declarations.
        switch (type) {
            case Attribute:
                attributes_.insert(number);
                return "va" + std::to_string(number);
            case Constant:
                return fragment_ ? "fc" : "vc";
            case Temporary:
                temps_.insert(number);
                return temp() + std::to_string(number);
            case Output:
                return "out0";
            case Varying:
                varyings_.insert(number);
                return "v" + std::to_string(number);
            case DepthOutput:
                fail(index_, "depth output is not available on OpenGL ES 2");
            default:
                fail(index_, "register type " + std::to_string(type) + " cannot be read or written here");
        }
    }

    // A dynamic read widens the array to the full register count because the index is known only
    // at run time. For example, vc[vt0.x+4] in a version 1 vertex program declares vc[128].
    std::string constant(int number, const std::string& index, bool dynamic) {
        const int limit = registerCount(Constant, fragment_, version_);
        constants_ = dynamic ? limit : std::max(constants_, number + 1);
        return std::string(fragment_ ? "fc" : "vc") + "[" + index + "]";
    }

    // A register as a whole vec4, `row` registers past its number.
    std::string reg(const Source& s, int row = 0) {
        if (s.indirect) {
            if (s.type != Constant) fail(index_, "only constants can be indexed");
            // For an indirect read, s.number is the index register's number, so it is checked
            // against that register's type. For example, vc[vt0.x+4] read at row 1 becomes
            // vc[int(vt0.x) + 5].
            checkNumber(s.indexType, s.number);
            const std::string idx = "int(" + name(s.indexType, s.number) + "." + kComponents[s.indexSelect] + ") + " +
                                    std::to_string(s.offset + row);
            return constant(0, idx, true);
        }
        checkNumber(s.type, s.number + row);
        // row lets matrix() reach consecutive registers, and each is checked on its own. For
        // example, m44 with vc4 reads vc4, vc5, vc6 and vc7, and the array grows to 8.
        if (s.type == Constant) return constant(s.number + row, std::to_string(s.number + row), false);
        return name(s.type, s.number + row);
    }

    std::string source(const Source& s) {
        std::string out = reg(s);
        // The identity swizzle 0xE4 prints no suffix, while 0x54 prints ".xyyy".
        if (s.swizzle != 0xE4) {
            out += ".";
            for (int i = 0; i < 4; ++i) out += kComponents[s.swizzle >> (2 * i) & 3];
        }
        return out;
    }

    // Each output component is the dot product of the vector with one consecutive register. For
    // example, m44 op, va0, vc0 gives vec4(dot(va0, vc0), dot(va0, vc1), dot(va0, vc2), dot(va0,
    // vc3)). m33 uses only xyz, and three-row results get w = 0.
    std::string matrix(int code, const std::string& vec, const Source& base) {
        const int rows = code == 0x18 ? 4 : 3;
        const bool three = code == 0x17;
        std::string out = "vec4(";
        for (int r = 0; r < rows; ++r) {
            const std::string row = reg(base, r);
            out += three ? "dot(" + vec + ".xyz, " + row + ".xyz)" : "dot(" + vec + ", " + row + ")";
            out += r + 1 < rows ? ", " : "";
        }
        return out + (rows == 3 ? ", 0.0)" : ")");
    }

    std::string texture(const std::string& coord, uint64_t field, Translation& out) {
        // The second word of tex must carry the Sampler type in bits 32-35, as packSampler writes
        // it.
        if ((field >> 32 & 15) != Sampler) fail(index_, "tex needs a sampler register");
        const int n = int(field & 0xffff);
        checkNumber(Sampler, n);
        const SamplerBits bits = unpackSampler(field);
        if (bits.dimension > 1) fail(index_, "volume textures are not available on OpenGL ES 2");
        SamplerUse& use = out.samplers[n];
        const bool cube = bits.dimension == 1;
        // A sampler's GLSL type is fixed for the whole program, so reading it as both flat and
        // cube is refused. The filter, mip and wrap values of the last tex that reads it are the
        // ones left in the Translation.
        if (use.used && use.cube != cube)
            fail(index_, "fs" + std::to_string(n) + " is read as both a flat and a cube texture");
        use.used = true;
        use.cube = cube;
        use.linear = bits.filter != 0;
        use.mip = bits.mip;
        use.repeat = bits.wrap == 1;
        // The bias, stored in eighths, becomes the float bias argument. For example, -10 prints as
        // -1.250000.
        const std::string bias = bits.bias ? ", " + std::to_string(bits.bias / 8.0) : "";
        const std::string sampler = "fs" + std::to_string(n);
        return cube ? "textureCube(" + sampler + ", " + coord + ".xyz" + bias + ")"
                    : "texture2D(" + sampler + ", " + coord + ".xy" + bias + ")";
    }

    void assign(uint32_t dest, const std::string& expr) {
        const int number = int(dest & 0xffff), mask = int(dest >> 16 & 15), type = int(dest >> 24 & 15);
        if (type == Attribute || type == Constant || type == Sampler) fail(index_, "a destination must be writable");
        checkNumber(type, number);
        const std::string target = name(type, number);
        // A full or empty mask writes the whole register. Any other mask swizzles the expression
        // to the same letters, so mask 5 on ft1 gives "ft1.xz = (expr).xz;".
        if (mask == 15 || mask == 0) {
            line(target + " = " + expr + ";");
            return;
        }
        std::string m;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i)) m += kComponents[i];
        line(target + "." + m + " = (" + expr + ")." + m + ";");
    }

    bool fragment_;
    int version_;
    size_t index_ = 0;
    int depth_ = 0;
    // -1 means no constant has been read yet, so finish declares no uniform array.
    int constants_ = -1;
    std::set<int> attributes_, varyings_, temps_;
    std::ostringstream body_;
};

}  // namespace

Translation translate(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kHeaderSize) rt::throwError("AGAL: the program is shorter than its header");
    // Bytes 1-4 hold the version, which puts 0xA1 at byte 5 and the program type at byte 6.
    if (bytes[0] != 0xA0 || bytes[5] != 0xA1) rt::throwError("AGAL: the bytes are not an AGAL program");
    Translation t;
    t.version = int(u32(bytes + 1));
    if (t.version < 1 || t.version > 2)
        rt::throwError(rt::String("AGAL: version " + std::to_string(t.version) + " is not known"));
    if (bytes[6] > 1) rt::throwError("AGAL: the program type must be 0 (vertex) or 1 (fragment)");
    t.fragment = bytes[6] == 1;
    // The body must be a whole number of tokens. For example, 7 + 48 bytes is two tokens, while 7
    // + 50 bytes fails.
    if ((size - kHeaderSize) % kTokenSize != 0) rt::throwError("AGAL: the program ends inside a token");
    Writer w(t.fragment, t.version);
    const size_t tokens = (size - kHeaderSize) / kTokenSize;
    // Tokens are processed strictly in order because if-nesting and the register sets build up
    // across them.
    for (size_t i = 0; i < tokens; ++i) w.token(i, bytes + kHeaderSize + i * kTokenSize, t);
    t.glsl = w.finish(t);
    return t;
}

}  // namespace nme::agal
