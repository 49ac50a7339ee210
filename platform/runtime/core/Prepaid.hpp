#pragma once
// Counts of an object paid ahead in batches, for a maker that gives each object it makes one.
#include <utility>

#include "runtime/core/Object.hpp"

namespace rt {

// Counts of one object taken in advance and handed to its holders one at a time, so that giving a
// holder its count adds nothing atomically; what is left goes back at the end. Used by one thread
// at a time: its owner hands counts out under a lock of its own (a connection's result sets,
// under the connection's lock).
template <class T>
class Prepaid {
public:
    Prepaid() = default;
    Prepaid(Prepaid&& o) noexcept : target_(std::move(o.target_)), prepaid_(std::exchange(o.prepaid_, 0)) {}
    Prepaid(const Prepaid&) = delete;
    Prepaid& operator=(const Prepaid&) = delete;
    ~Prepaid() { giveBack(); }
    Prepaid& operator=(Ref<T> target) {
        giveBack();
        target_ = std::move(target);
        return *this;
    }
    const Ref<T>& get() const { return target_; }
    T* operator->() const { return target_.get(); }
    explicit operator bool() const { return bool(target_); }
    // One count of the target, which must be set.
    Ref<T> take() {
        if (prepaid_ == 0) {
            target_->Object::retainMany(kBatch);
            prepaid_ = kBatch;
        }
        --prepaid_;
        return Ref<T>::adopt(target_.get());
    }

private:
    static constexpr int kBatch = 256;
    void giveBack() {
        if (prepaid_) target_->Object::releaseMany(std::exchange(prepaid_, 0));
    }
    Ref<T> target_;
    int prepaid_ = 0;
};

}  // namespace rt
