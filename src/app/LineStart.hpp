#pragma once
// The rule for the first bytes of a line of a UTF-8 file: a byte-order mark is dropped, and a
// 0xEF lead byte that does not start a UTF-8 sequence fails with "This file not utf8 based".
#include <string_view>

namespace kestrin {

std::string_view withoutByteOrderMark(std::string_view line);

}  // namespace kestrin
