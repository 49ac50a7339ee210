/*
 * RegexPattern compiles its pattern in UTF mode with Unicode properties at once, and again without
 * UTF only if a subject proves not to be valid UTF-8. A Search tracks one subject: its first
 * full-length find validates the UTF-8, and later finds skip that check, while any UTF error
 * switches it to byte matching for good. Both compiled forms write into one match data block, and
 * run copies the offsets out into the caller's spans at once, so a later run does not disturb
 * earlier results.
 */
#include "runtime/regex/RegexPattern.hpp"

#include <algorithm>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "runtime/core/Error.hpp"

namespace rt {

namespace {

String errorText(int code) {
    PCRE2_UCHAR buf[256];
    int n = pcre2_get_error_message(code, buf, sizeof buf);
    // If PCRE has no message for the code, the number itself is shown.
    return n < 0 ? String("error ") + String::fromInt(code) : String(reinterpret_cast<const char*>(buf), size_t(n));
}

// Where a pattern failed, with the pattern itself (its head, when it is long) to find it by.
String placeOf(const String& pattern, size_t offset) {
    // A 250-byte pattern shows its first 100 bytes followed by `..."`.
    constexpr size_t kShown = 100;
    const std::string_view p = pattern.view();
    return String(" at offset ") + String::fromInt(int64_t(offset)) + " in \"" + String(p.substr(0, kShown)) +
           (p.size() > kShown ? "...\"" : "\"");
}

pcre2_code* compile(const String& pattern, uint32_t options, int& error, size_t& offset) {
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.length(), options, &error,
                                     &offset, nullptr);
    if (code) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // without JIT support matching still works
    return code;
}

bool isUtfError(int rc) {
    // PCRE2's UTF-8 codes run downward from ERR1 to ERR21; BADUTFOFFSET means the start falls
    // inside a character.
    return (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) || rc == PCRE2_ERROR_BADUTFOFFSET;
}

}  // namespace

RegexPattern::RegexPattern(const String& pattern, uint32_t compileOptions)
    : pattern_(pattern), options_(compileOptions) {
    int error = 0;
    size_t offset = 0;
    // UTF and UCP are added only here, so options_ keeps the caller's flags for the byte form.
    code_ = compile(pattern, options_ | PCRE2_UTF | PCRE2_UCP, error, offset);
    if (!code_) throwError(String("Regexp compilation error : ") + errorText(error) + placeOf(pattern, offset));
    uint32_t count = 0;
    pcre2_pattern_info(code_, PCRE2_INFO_CAPTURECOUNT, &count);
    groups_ = int(count);
    // One offset pair for group 0 and one for each capture.
    matchData_ = pcre2_match_data_create(count + 1, nullptr);
}

RegexPattern::~RegexPattern() {
    pcre2_match_data_free(matchData_);
    pcre2_code_free(code_);
    pcre2_code_free(byteCode_);
}

pcre2_code* RegexPattern::byteCode() {
    if (!byteCode_) {
        int error = 0;
        size_t offset = 0;
        byteCode_ = compile(pattern_, options_, error, offset);
        // The same pattern may fail to compile without UTF, and that failure surfaces as a match
        // error on the first text that is not valid UTF-8.
        if (!byteCode_)
            throwError(String("Regexp match error : the text is not valid UTF-8 and the pattern needs UTF-8 (") +
                       errorText(error) + ")");
    }
    return byteCode_;
}

int RegexPattern::run(pcre2_code* code, std::string_view subject, size_t start, uint32_t options,
                      std::vector<size_t>& spans) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), start, options, matchData_,
                         nullptr);
    if (rc >= 0) {
        // The match data has room for every group, so rc is never 0 here.
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(matchData_);
        // Every group starts as kUnset, so groups PCRE leaves unset stay marked.
        spans.assign(size_t(groups_ + 1) * 2, kUnset);
        for (int g = 0; g <= groups_; ++g) {
            if (ov[2 * g] == PCRE2_UNSET) continue;
            spans[2 * size_t(g)] = ov[2 * g];
            spans[2 * size_t(g) + 1] = ov[2 * g + 1];
        }
        return std::max(rc, 1);
    }
    return rc;
}

bool RegexPattern::Search::find(size_t start, size_t limit, std::vector<size_t>& spans) {
    limit = std::min(limit, subject_.size());
    // A start past the clamped limit, such as 6 on a 5-byte subject, finds nothing.
    if (start > limit) return false;
    // Matching runs on the prefix, so a match must end by `limit` and lookarounds cannot see past
    // it.
    std::string_view part = subject_.substr(0, limit);
    int rc;
    if (mode_ == Mode::Bytes) {
        rc = pattern_.run(pattern_.byteCode(), part, start, 0, spans);
    } else {
        // Cutting at `limit` may split a character, so a shorter view is always checked and never
        // marks the subject as valid.
        bool limited = limit < subject_.size();  // a shorter view needs its own check
        uint32_t options = mode_ == Mode::CheckedUtf && !limited ? PCRE2_NO_UTF_CHECK : 0;
        rc = pattern_.run(pattern_.code_, part, start, options, spans);
        // The retry repeats the same find in byte mode, which then stays in force for every later
        // find.
        if (isUtfError(rc)) {
            mode_ = Mode::Bytes;
            rc = pattern_.run(pattern_.byteCode(), part, start, 0, spans);
        } else if (!limited && (rc > 0 || rc == PCRE2_ERROR_NOMATCH)) {
            mode_ = Mode::CheckedUtf;
        }
    }
    if (rc > 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // Any other negative code, such as a reached match limit, becomes a thrown error.
    throwError(String("Regexp match error : ") + errorText(rc));
}

size_t RegexPattern::Search::nextCharacter(size_t pos) const {
    // Past the end, pos + 1 is returned, which ends the forEachMatch loop.
    if (pos >= subject_.size()) return pos + 1;
    if (mode_ == Mode::Bytes) return pos + 1;
    size_t next = pos + 1;
    while (next < subject_.size() && (static_cast<unsigned char>(subject_[next]) & 0xC0) == 0x80) ++next;
    return next;
}

}  // namespace rt
