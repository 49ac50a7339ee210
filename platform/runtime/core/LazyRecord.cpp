#include "runtime/core/LazyRecord.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

namespace {
// A maker of one record.
class MakerSource final : public LazyRecord::Source {
public:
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
        if (record_) return record_;
        source = source_;
    }
    // Made outside the lock, which is a leaf lock: two first readers may both make it, the first
    // one kept.
    Ref<Anon> made = source ? source->make(place_) : nullptr;
    std::lock_guard<std::mutex> g(lock_);
    if (!record_) {
        record_ = made ? std::move(made) : rt::make<Anon>();
        source_ = nullptr;
        made_.store(true, std::memory_order_release);
    }
    return record_;
}

Anon* LazyRecord::recordIn(const Dynamic& value) {
    if (auto* record = value.as<Anon>()) return record;
    if (auto* lazy = value.as<LazyRecord>()) return lazy->record().get();
    return nullptr;
}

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
