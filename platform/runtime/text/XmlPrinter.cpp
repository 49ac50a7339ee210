// The XML writer: no added white space, escaping where the text would otherwise read back
// differently, and an explicit stack so a deep tree prints as well as a flat one.
#include "runtime/text/Xml.hpp"

namespace rt {

namespace {

void appendEscaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attribute) out += "&quot;";
                else out.push_back(c);
                break;
            // A reader turns these into spaces in a value, and a carriage return into a line end
            // in text: references keep them.
            case '\n':
                if (attribute) out += "&#10;";
                else out.push_back(c);
                break;
            case '\t':
                if (attribute) out += "&#9;";
                else out.push_back(c);
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out.push_back(c);
        }
    }
}

// A CDATA section cannot hold "]]>"; such text is split over two sections.
void appendCData(std::string& out, std::string_view text) {
    out += "<![CDATA[";
    size_t from = 0;
    for (size_t at; (at = text.find("]]>", from)) != std::string_view::npos; from = at + 2) {
        out.append(text.substr(from, at + 2 - from));
        out += "]]><![CDATA[";
    }
    out.append(text.substr(from));
    out += "]]>";
}

// Writes what comes before a node's children; true when the node has children to visit.
bool openNode(std::string& out, const Xml& node) {
    switch (node.kind()) {
        case Xml::Element: {
            out.push_back('<');
            out.append(node.get_nodeName().view());
            for (const auto& [name, value] : node.attributeList()) {
                out.push_back(' ');
                out.append(name.view());
                out += "=\"";
                appendEscaped(out, value.view(), true);
                out.push_back('"');
            }
            if (node.children().empty()) {
                out += "/>";
                return false;
            }
            out.push_back('>');
            return true;
        }
        case Xml::Document:
            return !node.children().empty();
        case Xml::PCData:
            appendEscaped(out, node.get_nodeValue().view(), false);
            return false;
        case Xml::CData:
            appendCData(out, node.get_nodeValue().view());
            return false;
        case Xml::Comment:
            out += "<!--";
            out.append(node.get_nodeValue().view());
            out += "-->";
            return false;
        case Xml::DocType:
            out += "<!DOCTYPE ";
            out.append(node.get_nodeValue().view());
            out += ">";
            return false;
        case Xml::ProcessingInstruction:
            out += "<?";
            out.append(node.get_nodeValue().view());
            out += "?>";
            return false;
    }
    return false;
}

}  // namespace

String Xml::toString() const {
    std::string out;
    struct Frame {
        const Xml* node;
        size_t next;
    };
    std::vector<Frame> stack;
    if (openNode(out, *this)) stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next < top.node->children_.size()) {
            const Xml* child = top.node->children_[top.next++].get();
            if (openNode(out, *child)) stack.push_back({child, 0});
            continue;
        }
        if (top.node->kind_ == Element) {
            out += "</";
            out.append(top.node->name_.view());
            out.push_back('>');
        }
        stack.pop_back();
    }
    return String(out);
}

}  // namespace rt
