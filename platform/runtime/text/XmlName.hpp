#pragma once
// What XML takes as an element or attribute name: a letter, '_' or ':' first, then also digits,
// '-' and '.'; bytes of UTF-8 sequences pass as letters.
#include <string_view>

namespace rt {

inline bool isXmlNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

inline bool isXmlNameChar(unsigned char c) {
    return isXmlNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

inline bool isXmlName(std::string_view name) {
    if (name.empty() || !isXmlNameStart(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!isXmlNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace rt
