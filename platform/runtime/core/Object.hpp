#pragma once
// Base of every host object: an atomic intrusive reference count, a lazily made weak block, and
// the hooks through which reflection and the dynamic value model see the object.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include "runtime/core/SmallBlocks.hpp"
#include "runtime/core/String.hpp"

// Inside a class body: declares the reflection class of T.
#define RT_CLASS(T)                         \
public:                                     \
    static ::rt::Class* staticClass();      \
    ::rt::Class* getClass() const override; \
                                            \
private:

namespace rt {

class Class;
class Dynamic;
class Object;
template <class T>
class Ref;

namespace detail {
struct Maker;
struct WeakBlock {
    std::atomic<int> refs{1};
    std::mutex lock;
    Object* target = nullptr;
    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};
}  // namespace detail

class Object {
public:
    Object() noexcept = default;
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }

    // Objects live in the thread's small blocks (runtime/core/SmallBlocks.hpp): most are made and
    // released again and again, an array of parameters or a row's record for every request. Freed
    // by the last release, or by `new` itself when a constructor throws.
    static void operator delete(void* block, size_t size) noexcept { blocks::give(block, size); }
    static void operator delete(void* block, size_t size, std::align_val_t align) noexcept {
        ::operator delete(block, size, align);
    }
    static void operator delete(void*, void*) noexcept {}

    void retain() const noexcept {
        [[maybe_unused]] const int before = refs_.fetch_add(1, std::memory_order_relaxed);
        checkCount(before > 0, "a reference was taken to an object already freed");
    }
    // The last reference of an object without a weak link is released without an atomic
    // subtraction: nobody else holds one, and without a weak link nobody can take one (see tryRetain).
    void release() const noexcept {
        if (soleHolder()) {
            refs_.store(0, std::memory_order_relaxed);
            destroy();
        } else if (const int before = refs_.fetch_sub(1, std::memory_order_acq_rel); before == 1) {
            destroy();
        } else {
            checkCount(before > 1, "a reference was released that nobody held");
        }
    }
    int refCount() const noexcept { return refs_.load(std::memory_order_relaxed); }
    // Several references at once, for a holder that hands them out one at a time (rt::ShapeHolds).
    void retainMany(int n) const noexcept { refs_.fetch_add(n, std::memory_order_relaxed); }
    void releaseMany(int n) const noexcept {
        const int before = refs_.fetch_sub(n, std::memory_order_acq_rel);
        if (before == n) destroy();
        else checkCount(before > n, "more references were released than were held");
    }
    // Whether the caller's reference is the only way to reach it: no other reference and no weak
    // link, so nobody else can take one either. What the last other holder did before releasing
    // happens before a true answer.
    bool soleHolder() const noexcept {
        return refs_.load(std::memory_order_acquire) == 1 && weak_.load(std::memory_order_acquire) == nullptr;
    }

    // The reflection class; every registered class overrides it (see RT_CLASS).
    virtual Class* getClass() const;
    static Class* staticClass();

    // Text form used by toString(Dynamic) and string equality.
    virtual String toString() const;
    // Numeric value used when an object is compared with a number (0 for ordinary objects).
    virtual double toNumber() const { return 0; }
    // Whether this object stands for a number (such objects never equal a string).
    virtual bool isNumeric() const { return false; }
    // Equality beyond identity (functions, enumeration values).
    virtual bool equalsObject(const Object& other) const { return this == &other; }

    // Dynamic member access. The defaults go through the reflection class; records and class
    // objects override them. `property` asks for getters to be used.
    virtual Dynamic getField(const String& name, bool property) const;
    virtual void setField(const String& name, const Dynamic& value, bool property);
    virtual bool hasField(const String& name) const;
    virtual bool deleteField(const String& name);
    virtual std::vector<String> fieldNames() const;
    // True where fields are the object's own data (records, form variables): a name it lacks is
    // simply not set, where on other objects it is a mistake of the caller.
    virtual bool hasOpenFields() const { return false; }

    detail::WeakBlock* weakBlock() const;

    // The thread that claimed the object for its scripts (runtime/core/ThreadUse), 0 before.
    std::atomic<uint32_t>& userThread() const noexcept { return userThread_; }

protected:
    // One more reference, for its sole holder (see soleHolder) or its maker before anyone else can
    // see it: nobody else can change the reference count meanwhile, so no atomic add is needed.
    void retainUnshared() const noexcept {
        refs_.store(refs_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    // Objects are freed by their last `Ref`; classes that hand out `this` make their own
    // destructor protected too, so that they cannot live on the stack or by value.
    virtual ~Object();

private:
    // Only rt::make (and rt::adoptNew, for room the caller made) makes objects on the heap: a
    // bare `new` would give a reference that no Ref takes over, and the object would never be freed.
    friend struct detail::Maker;
    static void* operator new(size_t size) {
        void* block = blocks::take(size);
        if (!block) throw std::bad_alloc();
        return block;
    }
    static void* operator new(size_t size, std::align_val_t align) { return ::operator new(size, align); }
    // Placed where the caller made room (a record in its own block).
    static void* operator new(size_t, void* at) noexcept { return at; }

    template <class T>
    friend Ref<T> adoptNew(T* p) noexcept;
    template <class T>
    friend class WeakRef;
    // One more reference unless the last one is released. Only a weak link may ask: the last release of an
    // object without one is a plain store, which an attempt from a bare pointer would race with.
    bool tryRetain() const noexcept;
    void destroy() const noexcept;
#ifdef NDEBUG
    static void checkCount(bool, const char*) noexcept {}
#else
    // A debug build stops at a reference count gone wrong, where it went wrong.
    static void checkCount(bool sound, const char* fault) noexcept {
        if (!sound) countFault(fault);
    }
    [[noreturn]] static void countFault(const char* fault) noexcept;
#endif
    // The first reference is the object's own from the moment it exists, so that a reference to
    // `this` that its constructor hands out and releases again cannot free it: make takes it over.
    mutable std::atomic<int> refs_{1};
    // In the padding after refs_: a claim costs no room and no look-up.
    mutable std::atomic<uint32_t> userThread_{0};
#ifndef NDEBUG
    // Whether make (or adoptNew) took the first reference over.
    mutable bool adopted_ = false;
#endif
    mutable std::atomic<detail::WeakBlock*> weak_{nullptr};
};

// Owning pointer through the intrusive reference count. It names Object's own retain/release, so
// a class with a script-facing release method (a lock, a handle) cannot capture the count.
template <class T>
class Ref {
public:
    Ref() noexcept = default;
    Ref(std::nullptr_t) noexcept {}
    Ref(T* p) noexcept : p_(p) {
        if (p_) p_->Object::retain();
    }
    Ref(const Ref& o) noexcept : p_(o.p_) {
        if (p_) p_->Object::retain();
    }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) noexcept : p_(o.get()) {
        if (p_) p_->Object::retain();
    }
    ~Ref() {
        if (p_) p_->Object::release();
    }
    Ref& operator=(Ref o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    bool operator==(const Ref& o) const noexcept { return p_ == o.p_; }
    bool operator==(std::nullptr_t) const noexcept { return p_ == nullptr; }
    // Takes over a pointer whose count was already raised.
    static Ref adopt(T* p) noexcept {
        Ref r;
        r.p_ = p;
        return r;
    }
    T* detach() noexcept {
        T* p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T* p_ = nullptr;
};

namespace detail {
// Where objects are made with `new`. A class whose constructors only make may call names it
// (`friend struct rt::detail::Maker;`).
struct Maker {
    template <class T, class... A>
    static T* create(A&&... args) {
        return new T(std::forward<A>(args)...);
    }
};
}  // namespace detail

// The first Ref of an object just made in room its maker chose (a slab slot, a record's own
// block): it takes over the count the object holds from its start.
template <class T>
Ref<T> adoptNew(T* p) noexcept {
#ifndef NDEBUG
    if (p->Object::adopted_) Object::countFault("an object's first count was taken over twice");
    if (p->Object::refs_.load(std::memory_order_relaxed) < 1)
        Object::countFault("an object was freed while it was made");
    p->Object::adopted_ = true;
#endif
    return Ref<T>::adopt(p);
}

// The one way to make an object on the heap.
template <class T, class... A>
Ref<T> make(A&&... args) {
    return adoptNew(detail::Maker::create<T>(std::forward<A>(args)...));
}

template <class T, class U>
Ref<T> cast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.get()));
}

// Non-owning link that can tell whether its target still lives.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(T* p) : block_(p ? p->weakBlock() : nullptr) {
        if (block_) block_->retain();
    }
    WeakRef(const Ref<T>& r) : WeakRef(r.get()) {}
    WeakRef(const WeakRef& o) : block_(o.block_) {
        if (block_) block_->retain();
    }
    WeakRef(WeakRef&& o) noexcept : block_(o.block_) { o.block_ = nullptr; }
    WeakRef& operator=(WeakRef o) {
        std::swap(block_, o.block_);
        return *this;
    }
    ~WeakRef() {
        if (block_) block_->release();
    }

    Ref<T> lock() const {
        if (!block_) return nullptr;
        std::lock_guard<std::mutex> g(block_->lock);
        Object* o = block_->target;
        if (!o || !o->tryRetain()) return nullptr;
        return Ref<T>::adopt(static_cast<T*>(o));
    }
    bool expired() const { return !lock(); }

private:
    detail::WeakBlock* block_ = nullptr;
};

}  // namespace rt
