#pragma once
// The page server's access log: a line per request on standard error, "<local time> - <METHOD> -
// "<url>"", with every byte that could move the terminal or forge a line written as \xHH;
// it goes out through the writing thread's LogBatch.
#include <string>
#include <string_view>

namespace kestrin::net {

class AccessLog {
public:
    static void write(std::string_view method, std::string_view url);
    static std::string escaped(std::string_view text);
};

}  // namespace kestrin::net
