#include "runtime/text/XmlDocType.hpp"

#include "runtime/text/Utf8Codec.hpp"
#include "runtime/text/XmlName.hpp"

namespace rt {

namespace {

constexpr size_t npos = std::string_view::npos;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Past the quoted text that starts at `at`; npos when it is not closed.
size_t pastQuoted(std::string_view s, size_t at) {
    const size_t close = s.find(s[at], at + 1);
    return close == npos ? npos : close + 1;
}

// Past the declaration "<!..." at `at`: its ">" outside quoted text.
size_t pastDeclaration(std::string_view s, size_t at) {
    for (size_t i = at + 2; i < s.size();) {
        if (s[i] == '"' || s[i] == '\'') {
            i = pastQuoted(s, i);
            if (i == npos) return npos;
        } else if (s[i] == '>') {
            return i + 1;
        } else {
            ++i;
        }
    }
    return npos;
}

}  // namespace

uint32_t xmlCharReference(std::string_view digits) {
    const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
    if (hex) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 8) return 0;
    uint32_t v = 0;
    for (char c : digits) {
        uint32_t d;
        if (c >= '0' && c <= '9') d = uint32_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') d = uint32_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') d = uint32_t(c - 'A' + 10);
        else return 0;
        v = v * (hex ? 16 : 10) + d;
    }
    return v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF) ? 0 : v;
}

namespace {

// The replacement text of a quoted entity value: character references are replaced now, as the
// standard has it, so "&#38;lt;" in a value stands for a reference when the entity is used.
std::string replacementText(std::string_view value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 2, "&#") == 0) {
            const size_t semi = value.find(';', i);
            if (semi != npos)
                if (uint32_t code = xmlCharReference(value.substr(i + 2, semi - i - 2))) {
                    utf8::append(out, code);
                    i = semi;
                    continue;
                }
        }
        out.push_back(value[i]);
    }
    return out;
}

bool isPredefined(std::string_view name) {
    return name == "lt" || name == "gt" || name == "amp" || name == "quot" || name == "apos";
}

// Reads "<!ENTITY" at `at` (a whole declaration, up to `end`) into the entities.
void readEntity(std::string_view s, size_t at, size_t end, XmlEntities& entities) {
    size_t i = at + 8;
    auto blanks = [&] {
        const size_t before = i;
        while (i < end && isBlank(s[i])) ++i;
        return i > before;
    };
    if (!blanks()) return;
    if (s[i] == '%') return;  // a parameter entity: the subset's own business
    const size_t nameStart = i;
    while (i < end && isXmlNameChar(static_cast<unsigned char>(s[i]))) ++i;
    const std::string name(s.substr(nameStart, i - nameStart));
    if (!isXmlName(name) || !blanks() || isPredefined(name)) return;
    if (entities.internal.count(name) || entities.external.count(name)) return;
    if (s[i] == '"' || s[i] == '\'') {
        const size_t close = s.find(s[i], i + 1);
        if (close != npos && close < end)
            entities.internal.emplace(name, replacementText(s.substr(i + 1, close - i - 1)));
    } else if (s.compare(i, 6, "SYSTEM") == 0 || s.compare(i, 6, "PUBLIC") == 0) {
        entities.external.insert(name);
    }
}

// From `at`, inside the internal subset: the position of its closing "]", or npos.
size_t scanSubset(std::string_view s, size_t at, XmlEntities* entities) {
    size_t i = at;
    while (i < s.size()) {
        if (s[i] == ']') return i;
        size_t next;
        if (s.compare(i, 4, "<!--") == 0) {
            next = s.find("-->", i + 4);
            if (next != npos) next += 3;
        } else if (s.compare(i, 2, "<?") == 0) {
            next = s.find("?>", i + 2);
            if (next != npos) next += 2;
        } else if (s.compare(i, 2, "<!") == 0) {
            next = pastDeclaration(s, i);
            if (next != npos && entities && s.compare(i, 8, "<!ENTITY") == 0) readEntity(s, i, next - 1, *entities);
        } else {
            next = i + 1;
        }
        if (next == npos) return npos;
        i = next;
    }
    return npos;
}

}  // namespace

size_t scanDocType(std::string_view s, size_t from, XmlEntities* entities) {
    for (size_t i = from; i < s.size();) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = pastQuoted(s, i);
        } else if (c == '[') {
            i = scanSubset(s, i + 1, entities);
            if (i != npos) ++i;
        } else if (c == '>') {
            return i;
        } else {
            ++i;
        }
        if (i == npos) return npos;
    }
    return npos;
}

}  // namespace rt
