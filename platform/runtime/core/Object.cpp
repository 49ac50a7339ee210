#include "runtime/core/Object.hpp"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

Object::~Object() = default;

detail::WeakBlock* Object::weakBlock() const {
    // An object whose last reference went has no weak link to give (its weak field may link it into
    // the list of objects waiting to be freed): a link taken from a bare pointer to it is expired.
    if (refs_.load(std::memory_order_acquire) == 0) return nullptr;
    detail::WeakBlock* block = weak_.load(std::memory_order_acquire);
    if (block) return block;
    auto* fresh = new detail::WeakBlock();
    fresh->target = const_cast<Object*>(this);
    if (weak_.compare_exchange_strong(block, fresh, std::memory_order_acq_rel)) return fresh;
    delete fresh;
    return block;
}

bool Object::tryRetain() const noexcept {
    int n = refs_.load(std::memory_order_relaxed);
    while (n > 0) {
        if (refs_.compare_exchange_weak(n, n + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
}

namespace {
// Objects are freed where their last reference goes, a frame or so for each one that its freeing
// releases in turn, up to a few dozen levels. Below that, objects whose last reference goes wait in
// a list, linked through their weak fields, and the deepest of those frames frees them one after
// another: a chain of any depth (a list in a list in a list...) is freed in a loop.
// Plain data, so that an object released during the thread's end still finds it.
struct Freeing {
    const Object* waiting;
    int depth;
};
__thread Freeing freeing __attribute__((tls_model("initial-exec")));
constexpr int kFreedInPlace = 64;
// The count of an object being freed. A destructor that makes a reference to its own object (a
// `Ref(this)`, or a raw pointer compared with a list of references) takes it back up from here,
// not from zero, so letting it go again cannot free the object a second time.
constexpr int kBeingFreed = 1 << 29;
}  // namespace

void Object::destroy() const noexcept {
#ifndef NDEBUG
    if (!adopted_) countFault("an object was freed while it was made");
#endif
    if (detail::WeakBlock* block = weak_.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> g(block->lock);
            block->target = nullptr;
        }
        block->release();
    }
    // No weak link leads here any more, so tryRetain cannot see this count.
    refs_.store(kBeingFreed, std::memory_order_relaxed);
    Freeing& f = freeing;
    if (f.depth == kFreedInPlace) {
        // No reference and no weak link is left, so the weak field is free to hold the link.
        weak_.store(reinterpret_cast<detail::WeakBlock*>(const_cast<Object*>(f.waiting)), std::memory_order_relaxed);
        f.waiting = this;
        return;
    }
    ++f.depth;
    delete this;
    if (f.depth == kFreedInPlace) {
        while (const Object* next = f.waiting) {
            f.waiting = reinterpret_cast<const Object*>(next->weak_.load(std::memory_order_relaxed));
            next->weak_.store(nullptr, std::memory_order_relaxed);
            delete next;
        }
    }
    --f.depth;
}

#ifndef NDEBUG
void Object::countFault(const char* fault) noexcept {
    std::fprintf(stderr, "Reference count fault: %s\n", fault);
    std::abort();
}
#endif

String Object::toString() const { return getClass()->name(); }

Dynamic Object::getField(const String& name, bool) const {
    const Member* m = getClass()->findMember(name);
    if (!m) return Dynamic();
    Object* self = const_cast<Object*>(this);
    if (m->kind == Member::Kind::Method) return Dynamic(make<BoundMethod>(self, m));
    return m->get ? m->get(*m, self) : Dynamic();
}

void Object::setField(const String& name, const Dynamic& value, bool) {
    const Member* m = getClass()->findMember(name);
    if (!m || !m->writable()) throwError(String("Invalid field:") + name);
    m->set(*m, this, value);
}

bool Object::hasField(const String& name) const { return getClass()->findMember(name) != nullptr; }

bool Object::deleteField(const String&) { return false; }

std::vector<String> Object::fieldNames() const {
    std::vector<String> names;
    for (const Member* m : getClass()->members())
        if (m->kind != Member::Kind::Method) names.push_back(m->name);
    return names;
}

}  // namespace rt
