#pragma once
// A small registered class hierarchy for the reflection tests: an interface, a base class and a
// class with fields, properties, methods and statics.
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"

namespace fixture {

rt::Class* namedInterface();  // "test.Named"
rt::Class* shapeEnum();  // "test.Shape": Dot, Circle(r), Rect(w, h)

class Widget : public rt::Object {
    RT_CLASS(Widget)
public:
    int count = 0;
    int bump() { return ++count; }
};

class Gadget : public Widget {
    RT_CLASS(Gadget)
public:
    Gadget(rt::String label, int width) : id(++created), label_(std::move(label)), width_(width) {}

    int id;
    rt::String get_label() const { return label_; }
    void set_label(rt::String l) { label_ = std::move(l); }
    int get_area() const { return width_ * width_; }
    int scale(int by) { return width_ *= by; }

    static inline int created = 0;
    static rt::Ref<Gadget> make(rt::String label) { return rt::make<Gadget>(std::move(label), 1); }

private:
    rt::String label_;
    int width_;
};

}  // namespace fixture
