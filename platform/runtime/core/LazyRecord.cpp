#include "runtime/core/LazyRecord.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

const Ref<Anon>& LazyRecord::record() {
    Maker make;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (record_) return record_;
        make = make_;
    }
    // Made outside the lock, which is a leaf lock: two first readers may both make it, the first
    // one kept.
    Ref<Anon> made = make ? make() : nullptr;
    std::lock_guard<std::mutex> g(lock_);
    if (!record_) {
        record_ = made ? std::move(made) : rt::make<Anon>();
        make_ = nullptr;
    }
    return record_;
}

}  // namespace rt

RT_REGISTER(rt::LazyRecord, "LazyRecord", [](rt::ClassBuilder<rt::LazyRecord>&) {});
