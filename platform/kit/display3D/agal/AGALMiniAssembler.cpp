/*
 * Turns AGAL assembly text into bytecode. assembleBytes writes the seven-byte header and then
 * reads the source line by line, dropping text after "//". It looks up each mnemonic, splits
 * operands at top-level commas, and has Parser encode the destination as 32 bits and each source
 * or sampler as 64 bits, appending one 24-byte token per operation. A LineError raised on any line
 * becomes a script error carrying that line number. assemble is the script-facing wrapper: it
 * checks the mode, keeps the bytes in agalcode, and copies any failure message into error before
 * rethrowing.
 */
#include "kit/display3D/agal/AGALMiniAssembler.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "kit/display3D/agal/AgalFormat.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {

using agal::RegisterInfo;

// Parser throws this, and assembleBytes catches it once per line and prefixes the line number.
struct LineError {
    std::string message;
};

// Little-endian byte writer in which each width writes its low half first, so u32(0x12345678)
// appends 78 56 34 12.
class Out {
public:
    void u8(unsigned v) { bytes.push_back(uint8_t(v)); }
    void u16(unsigned v) { u8(v & 0xff), u8(v >> 8 & 0xff); }
    void u32(uint32_t v) { u16(v & 0xffff), u16(v >> 16); }
    void u64(uint64_t v) { u32(uint32_t(v)), u32(uint32_t(v >> 32)); }
    std::vector<uint8_t> bytes;
};

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    // Only space, tab and carriage return are trimmed, so a "\r" left by getline on CRLF text
    // disappears.
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Digits only, at most three of them; -1 for anything else.
int smallNumber(const std::string& s) {
    // The three-digit cap keeps the result at or below 999. The caller checks the tighter range it
    // needs, 0 to 255 for index offsets.
    if (s.empty() || s.size() > 3) return -1;
    int n = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// A decimal number, whole or with a fraction, with an optional sign; nullopt for anything else.
std::optional<double> decimal(const std::string& s) {
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod must consume the whole string, so "1.5x" fails. The isfinite check refuses the
    // infinity and NaN spellings that strtod accepts.
    if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A register reference: letters, then an optional number.
struct RegRef {
    const RegisterInfo* info;
    int number;
};

class Parser {
public:
    Parser(bool fragment, int version, bool ignoreLimits)
        : fragment_(fragment), version_(version), ignoreLimits_(ignoreLimits) {}

    // Reads the letters and digits starting at pos and leaves pos just after them. For example,
    // "vc12.xyz" stops at the dot with number 12. A number may be omitted only for the output
    // registers or when "[" follows at once; in both cases the number stays 0.
    RegRef reg(const std::string& text, size_t& pos) {
        size_t start = pos;
        while (pos < text.size() && std::isalpha(static_cast<unsigned char>(text[pos]))) ++pos;
        const std::string letters = text.substr(start, pos - start);
        const RegisterInfo* info = agal::registerNamed(letters, fragment_);
        if (!info) throw LineError{"\"" + letters + "\" is not a register of a " + program()};
        int number = 0;
        const size_t digits = pos;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
            number = number * 10 + (text[pos++] - '0');
            // Checking inside the loop stops a long run of digits from overflowing int.
            if (number > 65535) throw LineError{"register \"" + letters + "\" has a number past 65535"};
        }
        if (digits == pos && info->type != agal::Output && info->type != agal::DepthOutput &&
            text.compare(pos, 1, "[") != 0)
            throw LineError{"register \"" + letters + "\" needs a number"};
        // The upper bound comes from the table row for this program's version. ignoreLimits skips
        // only this check, not the existence of the register.
        const int count = version_ >= 2 ? info->count2 : info->count1;
        if (!ignoreLimits_ && number >= count)
            throw LineError{letters + std::to_string(number) + " is past the " + std::to_string(count) +
                            " registers of its kind"};
        return {info, number};
    }

    // Returns how many component letters follow a dot, or 0 with pos unchanged when no dot is
    // there. Letters may mix xyzw and rgba.
    static int components(const std::string& text, size_t& pos, std::string& letters) {
        letters.clear();
        if (pos >= text.size() || text[pos] != '.') return 0;
        ++pos;
        while (pos < text.size() && std::string("xyzwrgba").find(text[pos]) != std::string::npos)
            letters += text[pos++];
        if (letters.empty() || letters.size() > 4) throw LineError{"a swizzle or mask has one to four of x, y, z, w"};
        return int(letters.size());
    }
    // x, y, z and w map to 0 to 3, and r, g, b and a map to the same indices. Callers pass only
    // letters that components has already accepted.
    static int componentIndex(char c) {
        return int(std::string("xyzw").find(c) != std::string::npos ? std::string("xyzw").find(c)
                                                                    : std::string("rgba").find(c));
    }

    // The destination word holds the register number in bits 0-15, the write mask in bits 16-19
    // and the type in bits 24-27. For example, ft1.xz gives 1 | 5 << 16 | 2 << 24 = 0x02050001.
    uint32_t dest(const std::string& operand) {
        size_t pos = 0;
        RegRef r = reg(operand, pos);
        if (r.info->type == agal::Attribute || r.info->type == agal::Constant || r.info->type == agal::Sampler)
            throw LineError{"\"" + operand + "\" cannot be written"};
        std::string letters;
        int mask = 15;
        if (components(operand, pos, letters)) {
            mask = 0;
            int last = -1;
            for (char c : letters) {
                const int i = componentIndex(c);
                // The strictly-increasing rule rejects "zx" and "xx". Because x and r share index
                // 0, "xr" is rejected as well.
                if (i <= last) throw LineError{"a write mask names components in order, once each"};
                mask |= 1 << i;
                last = i;
            }
        }
        if (pos != operand.size()) throw LineError{"\"" + operand + "\" has more after the register"};
        return uint32_t(r.number) | uint32_t(mask) << 16 | uint32_t(r.info->type) << 24;
    }

    // The source word holds the number in bits 0-15, the index offset in 16-23, the swizzle in
    // 24-31, the type in 32-35, the index register's type in 40-43 and the index component in
    // 48-49. Bit 63 marks an indirect read.
    uint64_t source(const std::string& operand) {
        size_t pos = 0;
        RegRef r = reg(operand, pos);
        if (r.info->type == agal::Sampler) throw LineError{"a sampler is only read by tex"};
        if (r.info->type == agal::Output || r.info->type == agal::DepthOutput)
            throw LineError{"\"" + operand + "\" is an output and cannot be read"};
        uint64_t indirect = 0;
        int number = r.number, offset = 0, indexType = 0;
        // Handles the indirect form vc[vt0.x+4]. Spaces inside the brackets are dropped, the index
        // must name exactly one component, and an optional "+offset" follows it.
        if (pos < operand.size() && operand[pos] == '[') {
            if (r.info->type != agal::Constant) throw LineError{"only constants can be indexed"};
            const size_t close = operand.find(']', pos);
            if (close == std::string::npos) throw LineError{"\"[\" without \"]\""};
            std::string inside;
            for (char c : operand.substr(pos + 1, close - pos - 1))
                if (c != ' ') inside += c;
            size_t ip = 0;
            RegRef index = reg(inside, ip);
            std::string sel;
            if (components(inside, ip, sel) != 1) throw LineError{"an index register names one component"};
            if (ip < inside.size()) {
                if (inside[ip] != '+') throw LineError{"an index adds its offset with \"+\""};
                offset = smallNumber(inside.substr(ip + 1));
                if (offset < 0 || offset > 255) throw LineError{"an index offset is a number from 0 to 255"};
            }
            // The encoded number becomes the index register's number. The constant's own number is
            // not kept in the word.
            number = index.number;
            indexType = index.info->type;
            indirect = uint64_t(componentIndex(sel[0])) << 48 | uint64_t(1) << 63;
            pos = close + 1;
        }
        std::string letters;
        // 0xE4 is the identity swizzle xyzw (0, 1, 2, 3 in two-bit fields). Shorter swizzles
        // repeat their last letter, so ".xy" becomes x, y, y, y = 0 | 1 << 2 | 1 << 4 | 1 << 6 =
        // 0x54.
        int swizzle = 0xE4;
        if (int n = components(operand, pos, letters)) {
            swizzle = 0;
            for (int i = 0; i < 4; ++i) swizzle |= componentIndex(letters[size_t(std::min(i, n - 1))]) << (2 * i);
        }
        if (pos != operand.size()) throw LineError{"\"" + operand + "\" has more after the register"};
        return uint64_t(uint16_t(number)) | uint64_t(offset) << 16 | uint64_t(swizzle) << 24 |
               uint64_t(r.info->type) << 32 | uint64_t(indexType) << 40 | indirect;
    }

    // Parses an operand such as "fs0 <2d, linear, repeat>". The text before "<" must be a sampler
    // register and nothing more. Each comma-separated option inside the angle brackets is matched
    // without regard to case and sets one SamplerBits field, and a later option overrides an
    // earlier one.
    uint64_t sampler(const std::string& operand) {
        const size_t open = operand.find('<');
        const std::string head = trim(operand.substr(0, open));
        size_t pos = 0;
        RegRef r = reg(head, pos);
        if (r.info->type != agal::Sampler || pos != head.size()) throw LineError{"tex reads a sampler fs0..fs7"};
        agal::SamplerBits bits;
        // Filtering is linear unless "nearest" is given. The other fields keep their SamplerBits
        // defaults.
        bits.filter = 1;
        if (open != std::string::npos) {
            const size_t close = operand.find('>', open);
            if (close == std::string::npos) throw LineError{"\"<\" without \">\""};
            std::stringstream options(operand.substr(open + 1, close - open - 1));
            std::string option;
            while (std::getline(options, option, ',')) {
                const std::string o = lower(trim(option));
                if (o.empty()) continue;
                if (o == "2d") bits.dimension = 0;
                else if (o == "cube") bits.dimension = 1;
                else if (o == "3d") bits.dimension = 2;
                else if (o == "nearest") bits.filter = 0;
                else if (o == "linear") bits.filter = 1;
                else if (o == "mipnone" || o == "nomip") bits.mip = 0;
                else if (o == "mipnearest") bits.mip = 1;
                else if (o == "miplinear") bits.mip = 2;
                else if (o == "clamp") bits.wrap = 0;
                else if (o == "repeat" || o == "wrap") bits.wrap = 1;
                else if (o == "centroid") bits.special |= 1;
                else if (o == "single") bits.special |= 2;
                else if (o == "ignoresampler") bits.special |= 4;
                else if (o == "rgba") bits.format = 0;
                else if (o == "dxt1") bits.format = 1;
                else if (o == "dxt5") bits.format = 2;
                else if (auto bias = decimal(o); bias && *bias >= -16 && *bias < 16) bits.bias = int(*bias * 8);
                else throw LineError{"\"" + o + "\" is not a sampler option"};
            }
        }
        return agal::packSampler(r.number, bits);
    }

    std::string program() const { return fragment_ ? "fragment program" : "vertex program"; }

    bool fragment_;
    int version_;
    bool ignoreLimits_;
};

// Splits on commas that lie outside both <> and []. For example, " ft0, v0, fs0 <2d, linear>"
// yields three operands. Empty text gives no operands, but a trailing comma yields a final empty
// operand.
std::vector<std::string> operandsOf(const std::string& rest) {
    std::vector<std::string> out;
    std::string current;
    int angle = 0, square = 0;
    for (char c : rest) {
        if (c == '<') ++angle;
        if (c == '>') --angle;
        if (c == '[') ++square;
        if (c == ']') --square;
        if (c == ',' && angle == 0 && square == 0) {
            out.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!trim(current).empty() || !out.empty()) out.push_back(trim(current));
    return out;
}

}  // namespace

std::vector<uint8_t> AGALMiniAssembler::assembleBytes(bool fragment, const std::string& source, int version,
                                                      bool ignoreLimits) {
    if (version < 1 || version > 2)
        rt::throwError(rt::String("AGALMiniAssembler: version " + std::to_string(version) + " is not known"));
    Out out;
    // The header is 0xA0, the 32-bit version, 0xA1, then 1 for fragment or 0 for vertex, seven
    // bytes in all.
    out.u8(0xA0);
    out.u32(uint32_t(version));
    out.u8(0xA1);
    out.u8(fragment ? 1 : 0);
    Parser parser(fragment, version, ignoreLimits);
    std::stringstream lines(source);
    std::string raw;
    int lineNumber = 0, tokens = 0;
    while (std::getline(lines, raw)) {
        ++lineNumber;
        // Everything from "//" on is removed before trimming, so blank and comment-only lines are
        // skipped. They still advance lineNumber but never count as operations.
        const size_t comment = raw.find("//");
        const std::string text = trim(comment == std::string::npos ? raw : raw.substr(0, comment));
        if (text.empty()) continue;
        try {
            const size_t space = text.find_first_of(" \t");
            const std::string mnemonic = lower(text.substr(0, space));
            const agal::OpInfo* op = agal::opNamed(mnemonic);
            if (!op) throw LineError{"\"" + mnemonic + "\" is not an AGAL operation"};
            if (op->fragmentOnly && !fragment) throw LineError{mnemonic + " is only for fragment programs"};
            if (op->version2 && version < 2) throw LineError{mnemonic + " needs version 2"};
            const std::vector<std::string> operands = operandsOf(space == std::string::npos ? "" : text.substr(space));
            // tex counts its sampler as a second source, so "tex ft0, v0, fs0 <2d>" expects three
            // operands. els and eif expect none.
            const size_t expected = size_t(op->sources) + (op->dest ? 1 : 0);
            if (operands.size() != expected)
                throw LineError{mnemonic + " takes " + std::to_string(expected) + " operands, not " +
                                std::to_string(operands.size())};
            size_t k = 0;
            const uint32_t dest = op->dest ? parser.dest(operands[k++]) : 0;
            const uint64_t a = op->sources >= 1 ? parser.source(operands[k++]) : 0;
            uint64_t b = 0;
            // Opcode 0x28 is tex, whose second operand is packed as a sampler word rather than a
            // source word.
            if (op->sources >= 2) b = op->code == 0x28 ? parser.sampler(operands[k]) : parser.source(operands[k]);
            out.u32(op->code);
            out.u32(dest);
            out.u64(a);
            out.u64(b);
            ++tokens;
        } catch (const LineError& e) {
            rt::throwError(rt::String("AGALMiniAssembler: line " + std::to_string(lineNumber) + ": " + e.message));
        }
    }
    // The operation count is compared only after the whole source has parsed. The limit is 200 for
    // version 1 and 1024 for version 2, and ignoreLimits lifts it.
    const int limit = version >= 2 ? 1024 : 200;
    if (!ignoreLimits && tokens > limit)
        rt::throwError(rt::String("AGALMiniAssembler: " + std::to_string(tokens) + " operations are more than the " +
                                  std::to_string(limit) + " a program may have"));
    return out.bytes;
}

rt::Ref<ByteArray> AGALMiniAssembler::assemble(const rt::String& mode, const rt::String& source, int version,
                                               bool ignoreLimits) {
    // The mode is matched without regard to case, so "Fragment" works.
    const std::string m = lower(mode.str());
    // error is cleared before each attempt so that a message from an earlier failure does not
    // outlive a later success.
    error = rt::String("");
    try {
        if (m != "vertex" && m != "fragment")
            rt::throwError(
                rt::String("AGALMiniAssembler: the mode \"" + mode.str() + "\" is neither vertex nor fragment"));
        const std::vector<uint8_t> bytes = assembleBytes(m == "fragment", source.str(), version, ignoreLimits);
        agalcode = rt::make<ByteArray>(bytes.data(), bytes.size());
    } catch (const rt::Thrown& e) {
        error = rt::toString(e.value());
        agalcode = nullptr;
        throw;
    }
    return agalcode;
}

// For script calls, version defaults to 1 and ignoreLimits to false, and the constructor's
// debugging argument defaults to false.
RT_REGISTER(AGALMiniAssembler, "nme.utils.AGALMiniAssembler", [](rt::ClassBuilder<AGALMiniAssembler>& b) {
    b.constructor<bool>("debugging", rt::defaults(false))
        .method<&AGALMiniAssembler::assemble>("assemble(mode, source, version, ignoreLimits)", rt::defaults(1, false))
        .field<&AGALMiniAssembler::agalcode>("agalcode", false)
        .field<&AGALMiniAssembler::error>("error", false)
        .field<&AGALMiniAssembler::debugging>("debugging");
});

}  // namespace nme
