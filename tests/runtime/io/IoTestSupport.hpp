#pragma once
// Helpers shared by the I/O tests: what a call threw, and a scratch folder removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "runtime/core/Error.hpp"
#include "runtime/io/IoError.hpp"

namespace iotest {

// The value thrown by fn, or null when it returned.
inline rt::Dynamic thrownBy(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const rt::Thrown& e) {
        return e.value();
    }
    return {};
}

inline bool throwsOutsideBounds(const std::function<void()>& fn) {
    return rt::io::isError(thrownBy(fn), rt::io::ErrorKind::OutsideBounds);
}

inline bool throwsEof(const std::function<void()>& fn) { return rt::io::isEof(thrownBy(fn)); }

// The text of what fn threw, or "" when it returned.
inline std::string errorText(const std::function<void()>& fn) {
    rt::Dynamic v = thrownBy(fn);
    return v.isNull() ? std::string() : rt::toString(v).str();
}

class TempDir : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    rt::String path(const std::string& name) const { return rt::String(dir_ + "/" + name); }
    std::string dir_;
};

}  // namespace iotest
