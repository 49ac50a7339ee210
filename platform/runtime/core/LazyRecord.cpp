/*
 * LazyRecord makes its record on first use, either whole through its source's make or one field at
 * a time when the source knows the names first. record, pendingShape and fieldAt share one
 * pattern: under lock_ they check for a made record and copy source_ into a local Ref, then call
 * the source with the lock released, then lock again and keep only the first result stored. Once
 * record_ is set, made_ is published, source_ is dropped and the field cache is freed. Every
 * by-name override goes through record(), so any access by name makes the whole record.
 */
#include "runtime/core/LazyRecord.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

namespace {
// A maker of one record.
class MakerSource final : public LazyRecord::Source {
public:
    // Wraps a single maker and ignores the place. An empty maker yields null, which record() turns
    // into an empty record.
    explicit MakerSource(LazyRecord::Maker make) : make_(std::move(make)) {}
    Ref<Anon> make(size_t) const override { return make_ ? make_() : nullptr; }

private:
    LazyRecord::Maker make_;
};
}  // namespace

LazyRecord::LazyRecord(Maker make) : source_(rt::make<MakerSource>(std::move(make))) {}

const Ref<Anon>& LazyRecord::record() const {
    // Once made, the record is never replaced: readers after that take no lock.
    if (made_.load(std::memory_order_acquire)) return record_;
    Ref<const Source> source;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Covers a reader that saw made_ still false just before another thread stored the record.
        if (record_) return record_;
        // The local Ref keeps the source alive even if another thread clears source_ while this
        // one is making.
        source = source_;
    }
    // Made outside the lock, which is a leaf lock: two first readers may both make it, the first
    // one kept.
    Ref<Anon> made;
    // With a shape, values come through fieldAt, so fields already made one at a time are reused,
    // not made again.
    if (const Ref<AnonShape> shape = source ? pendingShape() : nullptr)
        made = Anon::withShape(shape, [&](size_t i) { return fieldAt(i); });
    else if (source) made = source->make(place_);
    std::lock_guard<std::mutex> g(lock_);
    if (!record_) {
        // If another thread stored first, this thread's record is dropped.
        record_ = made ? std::move(made) : rt::make<Anon>();
        source_ = nullptr;
        // The cached field values now live on in the record.
        fields_.reset();
        made_.store(true, std::memory_order_release);
    }
    return record_;
}

Ref<AnonShape> LazyRecord::pendingShape() const {
    if (made_.load(std::memory_order_acquire)) return nullptr;
    // Asked once; the names never change after.
    if (shapeAsked_.load(std::memory_order_acquire)) return shape_;
    Ref<const Source> source;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (record_) return nullptr;
        source = source_;
    }
    // Asked outside the lock: the source may make its names now.
    const Ref<AnonShape>* shape = source ? source->shapeOf(place_) : nullptr;
    std::lock_guard<std::mutex> g(lock_);
    // Only the first answer is kept. The lock orders this, so a relaxed load is enough here.
    if (!shapeAsked_.load(std::memory_order_relaxed)) {
        shape_ = shape ? *shape : nullptr;
        shapeAsked_.store(true, std::memory_order_release);
    }
    // The record may have been made while the source was asked; then there is no pending shape.
    return record_ ? nullptr : shape_;
}

Dynamic LazyRecord::fieldAt(size_t index) const {
    const Ref<AnonShape> shape = pendingShape();
    Ref<const Source> source;
    {
        std::lock_guard<std::mutex> g(lock_);
        if (record_) return index < record_->size() ? record_->valueAt(index) : Dynamic();
        // An index outside the shape gives null without asking the source.
        if (!shape || index >= shape->size()) return Dynamic();
        if (fields_ && fields_[index].made) return fields_[index].value;
        source = source_;
    }
    // As the record: made outside the lock, the first one kept.
    Dynamic made = source ? source->field(place_, index) : Dynamic();
    std::lock_guard<std::mutex> g(lock_);
    if (record_) return index < record_->size() ? record_->valueAt(index) : Dynamic();
    // Sized to the shape on the first field made. shape is non-null here, since the check above
    // returned otherwise.
    if (!fields_) fields_ = std::make_unique<Field[]>(shape->size());
    Field& field = fields_[index];
    if (!field.made) field = {std::move(made), true};
    return field.value;
}

Anon* LazyRecord::recordIn(const Dynamic& value) {
    if (auto* record = value.as<Anon>()) return record;
    if (auto* lazy = value.as<LazyRecord>()) return lazy->record().get();
    return nullptr;
}

// A field read by name always makes the whole record. Only readers by index take the
// one-field-at-a-time path.
Dynamic LazyRecord::getField(const String& name, bool property) const { return record()->getField(name, property); }

void LazyRecord::setField(const String& name, const Dynamic& value, bool property) {
    record()->setField(name, value, property);
}

bool LazyRecord::hasField(const String& name) const { return record()->hasField(name); }

bool LazyRecord::deleteField(const String& name) { return record()->deleteField(name); }

std::vector<String> LazyRecord::fieldNames() const { return record()->fieldNames(); }

String LazyRecord::toString() const { return record()->toString(); }

}  // namespace rt

RT_REGISTER(rt::LazyRecord, "LazyRecord", [](rt::ClassBuilder<rt::LazyRecord>&) {});
