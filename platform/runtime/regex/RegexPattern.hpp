#pragma once
// A compiled PCRE2 pattern (UTF-8 with Unicode properties) and the search of one subject with it.
// Not for use by two threads at once; EReg serialises its calls.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/core/String.hpp"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace rt {

class RegexPattern {
public:
    static constexpr size_t kUnset = size_t(-1);

    // Throws "Regexp compilation error : " + PCRE's message.
    RegexPattern(const String& pattern, uint32_t compileOptions);
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    int groupCount() const { return groups_; }

    // Repeated searches of one subject. The subject's UTF-8 is checked once; a subject (or a start
    // position) that is not valid UTF-8 is searched byte by byte instead.
    class Search {
    public:
        Search(RegexPattern& pattern, std::string_view subject) : pattern_(pattern), subject_(subject) {}
        // Looks for a match at or after `start` that ends by `limit`. On success `spans` holds a
        // start and an end per group, group 0 first, kUnset for groups that took no part.
        bool find(size_t start, size_t limit, std::vector<size_t>& spans);
        // The position one character after `pos`, for stepping past an empty match.
        size_t nextCharacter(size_t pos) const;

    private:
        enum class Mode { Unchecked, CheckedUtf, Bytes };
        RegexPattern& pattern_;
        std::string_view subject_;
        Mode mode_ = Mode::Unchecked;
    };

private:
    // Returns PCRE's result code; fills `spans` when it is positive.
    int run(pcre2_real_code_8* code, std::string_view subject, size_t start, uint32_t options,
            std::vector<size_t>& spans);
    pcre2_real_code_8* byteCode();  // the pattern without UTF, made on first use

    String pattern_;
    uint32_t options_;
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_code_8* byteCode_ = nullptr;
    pcre2_real_match_data_8* matchData_ = nullptr;
    int groups_ = 0;
};

}  // namespace rt
