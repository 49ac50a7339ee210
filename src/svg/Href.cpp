/*
 * Reads link targets: hrefOf prefers "xlink:href" to "href", and urlId strips "url(", ")",
 * surrounding quotes and spaces, and the '#'.
 */
#include "svg/Href.hpp"

#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

rt::String hrefOf(const rt::Xml& node) {
    rt::String h = node.get("xlink:href");
    return h.isNull() ? node.get("href") : h;
}

rt::String urlId(const rt::String& value) {
    std::string_view v = trimmed(value).view();
    if (!v.starts_with("url(") || !v.ends_with(")")) return {};
    // For "url( '#grad1' )", this leaves " '#grad1' ", the loops below leave "#grad1", and the
    // result is "grad1".
    v = v.substr(4, v.size() - 5);
    auto isQuoteOrSpace = [](char c) { return c == ' ' || c == '"' || c == '\'' || c == '\t'; };
    while (!v.empty() && isQuoteOrSpace(v.front())) v.remove_prefix(1);
    while (!v.empty() && isQuoteOrSpace(v.back())) v.remove_suffix(1);
    // "url(#)" is rejected, since an id needs at least one character after the '#'.
    if (!v.starts_with('#') || v.size() < 2) return {};
    return rt::String(v.substr(1));
}

}  // namespace kestrin::svg
