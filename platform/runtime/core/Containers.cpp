/*
 * Implements the runtime's script-visible containers: records that look fields up by name, arrays,
 * and string- and int-keyed ordered maps, each registered at the end under its script name. A
 * record either borrows its names from a shared AnonShape and keeps its values in its own
 * allocation right after itself, or, once a field is added or removed, moves to its own vector of
 * name/value pairs. Both layouts switch name lookup from a scan to a hash index at twelve names. A
 * shaped record may also have a TextHome at the block's head and room for short texts after its
 * values. clearForRefill lets the sole holder reuse that block for the next row, and the
 * destroying delete drops the block's texts in one count change.
 */
#include "runtime/core/Containers.hpp"

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Sort.hpp"

namespace rt {

namespace {
// Below this many names lookup scans; at it a hash index is built, e.g. 11 fields scan, and
// appending the 12th calls reindex.
constexpr size_t kIndexThreshold = 12;
}

AnonShape::AnonShape(std::vector<String> names) : names_(std::move(names)) {
    // emplace keeps the first position of a repeated name, the same answer the linear scan gives.
    if (names_.size() >= kIndexThreshold)
        for (size_t i = 0; i < names_.size(); ++i) index_.emplace(names_[i], i);
}

namespace {
// Names usually arrive as the very buffer already stored (column names, declarations).
template <class NameAt>
long findName(size_t count, NameAt nameAt, std::string_view name) {
    // The first pass matches only the pointer and length, which finds a caller passing the stored
    // buffer itself without comparing bytes.
    for (size_t i = 0; i < count; ++i) {
        const String& f = nameAt(i);
        if (f.data() == name.data() && f.length() == name.size()) return long(i);
    }
    for (size_t i = 0; i < count; ++i) {
        const String& f = nameAt(i);
        // Length and first byte are checked before the full comparison; an empty name matches the
        // first empty field.
        if (f.length() == name.size() && (name.empty() || f[0] == uint8_t(name[0])) && f.view() == name) return long(i);
    }
    return -1;
}
}  // namespace

long AnonShape::indexOf(std::string_view name) const {
    if (!index_.empty()) {
        auto it = index_.find(name);
        return it == index_.end() ? -1 : long(it->second);
    }
    return findName(
        names_.size(), [this](size_t i) -> const String& { return names_[i]; }, name);
}

AnonFields::operator std::vector<std::pair<String, Dynamic>>() const {
    std::vector<std::pair<String, Dynamic>> out;
    out.reserve(size());
    for (const auto& [name, value] : *this) out.emplace_back(name, value);
    return out;
}

// Goes through set, so a repeated name keeps its first position and takes the last value.
Anon::Anon(std::initializer_list<std::pair<String, Dynamic>> fields) {
    for (const auto& f : fields) set(f.first, f.second);
}

Anon::~Anon() {
    // Only slots counted in valueSlots_ were constructed, so a fill that threw midway destroys
    // just the values it made; an unshaped record has none.
    for (size_t i = 0; i < valueSlots_; ++i) values_[i].~Dynamic();
}

Ref<Anon> Anon::shapedBlock(Ref<AnonShape> shape) {
    // One allocation holds the record and shape->size() value slots; the slots are raw memory
    // until withShape or fill construct them.
    void* block = ::operator new(sizeof(Anon) + shape->size() * sizeof(Dynamic));
    // Default-initialised: only the members' own initialisers run, the block is not cleared first.
    auto* record = new (block) Anon;
    record->values_ = reinterpret_cast<Dynamic*>(static_cast<char*>(block) + sizeof(Anon));
    record->shape_ = std::move(shape);
    return adoptNew(record);
}

namespace {
// The head leaves the record aligned as the allocator would.
constexpr size_t kHomeSize = (sizeof(TextHome) + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
}  // namespace

// Block layout: TextHome padded to kHomeSize, the record, the values, then textRoom bytes where
// `texts` now points; e.g. 3 fields and 64 bytes of text need kHomeSize + sizeof(Anon) + 3 *
// sizeof(Dynamic) + 64.
Ref<Anon> Anon::shapedBlock(Ref<AnonShape> shape, size_t textRoom, Texts& texts) {
    const size_t values = shape->size() * sizeof(Dynamic);
    char* block = static_cast<char*>(::operator new(kHomeSize + sizeof(Anon) + values + textRoom));
    auto* home = new (block) TextHome();
    auto* record = new (block + kHomeSize) Anon;
    record->values_ = reinterpret_cast<Dynamic*>(block + kHomeSize + sizeof(Anon));
    record->shape_ = std::move(shape);
    record->home_ = home;
    record->textRoom_ = textRoom;
    texts.home_ = home;
    texts.next_ = block + kHomeSize + sizeof(Anon) + values;
    texts.end_ = texts.next_ + textRoom;
    return adoptNew(record);
}

// With valueSlots_ at zero the slots count as raw memory again for the destructor and the next
// fill; keepOwnerOnly is the count reset that takes the placed texts with it.
inline bool Anon::reuseBlock(char* textsBegin, Texts& texts) noexcept {
    valueSlots_ = 0;
    if (!home_) return true;
    home_->keepOwnerOnly();
    texts.home_ = home_;
    texts.next_ = textsBegin;
    texts.end_ = textsBegin + textRoom_;
    return true;
}

bool Anon::clearForRefill(const AnonShape* shape, size_t textRoom, Texts& texts) noexcept {
    // Checked first: what other holders did to the record happens before it is true.
    if (!soleHolder() || shape_.get() != shape || textRoom > textRoom_) return false;
    // The text room starts right after the last value slot, the same offset shapedBlock gave
    // texts.next_.
    char* const textsBegin = reinterpret_cast<char*>(values_ + shape_->size());
    // Values as the fill left them are numbers, nulls and texts placed in the block: once the
    // placed texts are known to be held by the record alone, nothing needs releasing one by one.
    if (!written_ && !ownPayloads_) {
        // Fast path: nothing was written and the fill placed only block texts, so only their
        // holders need checking.
        if (home_ && !home_->onlyPlacedHeld(textsBegin, placedTexts_)) return false;
        return reuseBlock(textsBegin, texts);
    }
    int placed = 0;
    bool ownTexts = false;
    for (size_t i = 0; i < valueSlots_; ++i) {
        const Dynamic& v = values_[i];
        // Types ordered before String are skipped as needing no release, the same cut fill uses
        // when it counts payloads.
        if (v.type_ < Dynamic::Type::String) continue;
        // Dropping an object here could run anything under the caller's locks.
        if (v.type_ != Dynamic::Type::String) return false;
        if (home_ && home_->soleHolderOf(reinterpret_cast<const String&>(v.u_.s))) ++placed;
        else ownTexts = true;
    }
    // Any other count of the home is a text of the block that someone else still holds.
    if (home_ && !home_->heldBy(placed + 1)) return false;
    // The texts placed in the block go with the reset of its reference count below; others are
    // released.
    if (ownTexts)
        for (size_t i = 0; i < valueSlots_; ++i) {
            Dynamic& v = values_[i];
            // Only texts outside the block are destroyed one by one; placed ones go with the count
            // reset.
            if (v.isString() && !(home_ && home_->soleHolderOf(v.rawString()))) v.~Dynamic();
        }
    return reuseBlock(textsBegin, texts);
}

// A destroying delete runs before the destructor, so it must call ~Anon itself.
void Anon::operator delete(Anon* p, std::destroying_delete_t) {
    TextHome* home = p->home_;
    if (!home) {
        p->~Anon();
        ::operator delete(static_cast<void*>(p));
        return;
    }
    // The texts of the block that nothing else holds go with it in one count change.
    int dropped = 0;
    for (size_t i = 0; i < p->valueSlots_; ++i) {
        Dynamic& v = p->values_[i];
        if (v.isString() && home->soleHolderOf(v.rawString())) {
            // Set to Null without destroying it, so ~Anon skips it and the release below covers
            // its count.
            v.type_ = Dynamic::Type::Null;
            ++dropped;
        }
    }
    p->~Anon();
    // Drops the nulled texts plus the record's hold at once; this path leaves freeing the block to
    // the home.
    home->release(dropped + 1);
}

Ref<Anon> Anon::withShape(const Ref<AnonShape>& shape) {
    return withShape(shape, [](size_t) { return Dynamic(); });
}

// Values are moved out of the block, and one extra slot is reserved for the append that usually
// follows; the moved-from slots stay counted and are still destroyed with the record.
void Anon::ownLayout() {
    if (!shape_) return;
    fields_.reserve(shape_->size() + 1);
    for (size_t i = 0; i < shape_->size(); ++i) fields_.emplace_back(shape_->name(i), std::move(values_[i]));
    shape_ = nullptr;
    reindex();
}

// A shaped record asks its shape; otherwise it uses its own index if it has one, else it scans.
long Anon::indexOf(std::string_view name) const {
    if (shape_) return shape_->indexOf(name);
    if (index_) {
        auto it = index_->find(name);
        return it == index_->end() ? -1 : long(it->second);
    }
    return findName(
        fields_.size(), [this](size_t i) -> const String& { return fields_[i].first; }, name);
}

// Rebuilt from scratch, since an erase shifts the positions of every later field.
void Anon::reindex() {
    index_.reset();
    if (fields_.size() < kIndexThreshold) return;
    index_ = std::make_unique<Index>();
    for (size_t i = 0; i < fields_.size(); ++i) index_->emplace(fields_[i].first, i);
}

// The pointer is into the record and goes stale after append or remove, which may move the fields.
const Dynamic* Anon::find(std::string_view name) const {
    long i = indexOf(name);
    return i < 0 ? nullptr : &valueAt(size_t(i));
}

Dynamic Anon::get(std::string_view name) const {
    const Dynamic* v = find(name);
    return v ? *v : Dynamic();
}

// Overwriting keeps a shaped record shaped; the writable valueAt marks it written, which bars the
// fast refill path.
void Anon::set(const String& name, const Dynamic& value) {
    long i = indexOf(name);
    if (i >= 0) {
        valueAt(size_t(i)) = value;
        return;
    }
    append(name, value);
}

void Anon::append(const String& name, const Dynamic& value) {
    ownLayout();
    fields_.emplace_back(name, value);
    // An existing index grows in step; reaching exactly the threshold builds the whole index.
    if (index_) index_->emplace(name, fields_.size() - 1);
    else if (fields_.size() == kIndexThreshold) reindex();
}

bool Anon::remove(std::string_view name) {
    long i = indexOf(name);
    if (i < 0) return false;
    // Even a shaped record gets its own layout first, since the shape's names cannot lose one.
    ownLayout();
    fields_.erase(fields_.begin() + i);
    reindex();
    return true;
}

std::vector<String> Anon::fieldNames() const {
    std::vector<String> names;
    names.reserve(size());
    for (size_t i = 0; i < size(); ++i) names.push_back(nameAt(i));
    return names;
}

String Anon::toString() const {
    StringBuilder b;
    b.add("{ ");
    bool first = true;
    for (const auto& [name, value] : fields()) {
        if (!first) b.add(", ");
        first = false;
        b.add(name).add(" : ").add(rt::toString(value));
    }
    // An empty record prints "{ }", others "{ a : 1, b : 2 }".
    b.add(first ? "}" : " }");
    return b.build();
}

void Array::set(int64_t i, const Dynamic& v) {
    if (i < 0) return;
    // Growing fills the gap with nulls, e.g. length 2 and set(5, x) gives length 6 with slots 2 to
    // 4 null; negative indexes are ignored.
    if (size_t(i) >= items_.size()) items_.resize(size_t(i) + 1);
    items_[size_t(i)] = v;
}

Dynamic Array::pop() {
    if (items_.empty()) return Dynamic();
    Dynamic v = std::move(items_.back());
    items_.pop_back();
    return v;
}

// Erasing the front shifts every remaining item, so this costs time linear in the length.
Dynamic Array::shift() {
    if (items_.empty()) return Dynamic();
    Dynamic v = std::move(items_.front());
    items_.erase(items_.begin());
    return v;
}

void Array::insert(int64_t pos, const Dynamic& v) {
    int64_t n = int64_t(items_.size());
    // Negative positions count from the end and are clamped: with 3 items, -1 inserts before the
    // last, -10 at 0, and 7 appends.
    if (pos < 0) pos = std::max<int64_t>(0, n + pos);
    if (pos > n) pos = n;
    items_.insert(items_.begin() + pos, v);
}

// Removes only the first equal item.
bool Array::remove(const Dynamic& v) {
    int64_t i = indexOf(v);
    if (i < 0) return false;
    items_.erase(items_.begin() + i);
    return true;
}

int64_t Array::indexOf(const Dynamic& v, int64_t from) const {
    // A negative start is clamped to 0.
    for (size_t i = size_t(std::max<int64_t>(0, from)); i < items_.size(); ++i)
        if (equals(items_[i], v)) return int64_t(i);
    return -1;
}

String Array::join(const String& sep) const {
    StringBuilder b;
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i) b.add(sep);
        b.add(rt::toString(items_[i]));
    }
    return b.build();
}

// Items are joined by a bare comma, e.g. "[1,2]".
String Array::toString() const { return String("[") + join(String(",")) + "]"; }

Dynamic Array::getField(const String& name, bool property) const {
    // Scripts read length as a field; every other name goes to Object.
    if (name == "length") return Dynamic(int64_t(items_.size()));
    return Object::getField(name, property);
}

std::vector<String> StringMap::keys() const {
    std::vector<String> out;
    // std::map yields keys in sorted order.
    for (const auto& kv : map_) out.push_back(kv.first);
    return out;
}

String StringMap::toString() const {
    StringBuilder b;
    b.add("{");
    bool first = true;
    for (const auto& kv : map_) {
        if (!first) b.add(", ");
        first = false;
        b.add(kv.first).add(" => ").add(rt::toString(kv.second));
    }
    return b.add("}").build();
}

std::vector<int> IntMap::keys() const {
    std::vector<int> out;
    for (const auto& kv : map_) out.push_back(kv.first);
    return out;
}

String IntMap::toString() const {
    StringBuilder b;
    b.add("{");
    bool first = true;
    for (const auto& kv : map_) {
        if (!first) b.add(", ");
        first = false;
        // Keys print in ascending numeric order.
        b.add(std::to_string(kv.first)).add(" => ").add(rt::toString(kv.second));
    }
    return b.add("}").build();
}

// Registered with the members scripts reach on these containers.
RT_REGISTER(Anon, "Dynamic", [](ClassBuilder<Anon>&) {});
// Members are registered under their script names with parameter names in parentheses; sort hands
// its one argument to stableSort and returns null.
RT_REGISTER(Array, "Array", [](ClassBuilder<Array>& b) {
    b.constructor<>()
        .property<&Array::length>("length")
        .method<&Array::push>("push(v)")
        .method<&Array::pop>("pop")
        .method<&Array::shift>("shift")
        .method<&Array::unshift>("unshift(v)")
        .method<&Array::insert>("insert(pos, v)")
        .method<&Array::remove>("remove")
        .method<&Array::indexOf>("indexOf")
        .method<&Array::join>("join(sep)")
        .method<&Array::copy>("copy")
        .method<&Array::get>("get")
        .method<&Array::set>("set")
        .method<&Array::toString>("toString")
        .method("sort", 1, [](Array& self, Args a) -> Dynamic {
            stableSort(self, arg(a, 0));
            return Dynamic();
        });
});
RT_REGISTER(StringMap, "StringMap", [](ClassBuilder<StringMap>& b) {
    b.constructor<>()
        .threadUse(ThreadUse::FirstUser)
        .method<&StringMap::set>("set(key, value)")
        .method<&StringMap::get>("get(key)")
        .method<&StringMap::exists>("exists(key)")
        .method<&StringMap::remove>("remove(key)")
        .method<&StringMap::keys>("keys")
        .method<&StringMap::clear>("clear")
        .method<&StringMap::toString>("toString");
});
RT_REGISTER(IntMap, "IntMap", [](ClassBuilder<IntMap>& b) {
    b.constructor<>()
        .threadUse(ThreadUse::FirstUser)
        .method<&IntMap::set>("set")
        .method<&IntMap::get>("get")
        .method<&IntMap::exists>("exists(k)")
        .method<&IntMap::remove>("remove")
        .method<&IntMap::keys>("keys")
        .method<&IntMap::clear>("clear")
        .method<&IntMap::toString>("toString");
});

}  // namespace rt
