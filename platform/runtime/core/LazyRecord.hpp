#pragma once
// A record that a script engine reads field by field: made by its maker on the first read and
// turned into the engine's own table one field at a time, so a large namespace (a Lib table)
// costs only the fields a script reaches.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "runtime/core/Containers.hpp"

namespace rt {

class LazyRecord : public Object {
    RT_CLASS(LazyRecord)
public:
    using Maker = std::function<Ref<Anon>()>;
    // What makes the records of several lazy records, each by its place: one object for the
    // namespaces of a session, so that each of them costs one allocation.
    class Source : public Object {
    public:
        virtual Ref<Anon> make(size_t place) const = 0;
        // The names of the record at `place` when they are known before it is made: its fields
        // are then made one at a time (field), and make is not asked.
        virtual const Ref<AnonShape>* shapeOf(size_t) const { return nullptr; }
        virtual Dynamic field(size_t, size_t) const { return Dynamic(); }
    };

    explicit LazyRecord(Maker make);
    LazyRecord(Ref<const Source> source, size_t place) : source_(std::move(source)), place_(place) {}

    // The record, made on the first call (an empty one when the maker gives none); a failing
    // maker throws and is asked again next time.
    const Ref<Anon>& record() const;
    // The names of the record while it is not made, when its source makes it field by field;
    // null otherwise.
    Ref<AnonShape> pendingShape() const;
    // Field `index` of pendingShape(), made on its first call and kept for the record; once the
    // record is made, its value.
    Dynamic fieldAt(size_t index) const;
    // The record `value` is or stands for (a LazyRecord's, made now); null for anything else.
    static Anon* recordIn(const Dynamic& value);

    // Read by name, the record stands in for it: host code sees the fields the maker gives.
    Dynamic getField(const String& name, bool property) const override;
    void setField(const String& name, const Dynamic& value, bool property) override;
    bool hasOpenFields() const override { return true; }
    bool hasField(const String& name) const override;
    bool deleteField(const String& name) override;
    std::vector<String> fieldNames() const override;
    String toString() const override;

private:
    mutable std::mutex lock_;
    // Null once the record is made; held by a making at work too, which may outlive that.
    mutable Ref<const Source> source_;
    size_t place_ = 0;
    mutable Ref<Anon> record_;
    mutable std::atomic<bool> made_{false};
    // The source's names once asked (null when it has none), and the fields made one at a time
    // so far, by their place among them.
    struct Field {
        Dynamic value;
        bool made = false;
    };
    mutable Ref<AnonShape> shape_;
    mutable std::atomic<bool> shapeAsked_{false};
    mutable std::unique_ptr<Field[]> fields_;
};

}  // namespace rt
