#include "svg/Href.hpp"

namespace kestrin::svg {

rt::String hrefOf(const rt::Xml& node) {
    rt::String h = node.get("xlink:href");
    return h.isNull() ? node.get("href") : h;
}

}  // namespace kestrin::svg
