#pragma once
// What the XML reader does with a document's byte-order mark: a UTF-8 one is dropped, and a
// UTF-16 document (little or big endian, told by its mark) is turned into UTF-8 first.
#include <string>
#include <string_view>

namespace rt {

// The text the reader parses: `bytes` without a UTF-8 mark (a view into it), or the UTF-8 form
// of a UTF-16 document in `decoded`, whose XML declaration then names UTF-8. Throws "Xml parse
// error: ..." for UTF-16 that does not decode.
std::string_view xmlDocumentText(std::string_view bytes, std::string& decoded);

}  // namespace rt
