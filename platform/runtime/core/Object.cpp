#include "runtime/core/Object.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

namespace rt {

Object::~Object() = default;

detail::WeakBlock* Object::weakBlock() const {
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

void Object::destroy() const noexcept {
    if (detail::WeakBlock* block = weak_.load(std::memory_order_acquire)) {
        {
            std::lock_guard<std::mutex> g(block->lock);
            block->target = nullptr;
        }
        block->release();
    }
    delete this;
}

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
