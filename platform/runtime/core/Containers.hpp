#pragma once
// The runtime's dynamic containers: records with ordered fields, arrays and string/int maps.
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

// The field names that records of one layout share (the rows of one query), in their order,
// so that such records carry only their values.
class AnonShape : public Object {
public:
    // Names must be distinct.
    explicit AnonShape(std::vector<String> names);
    size_t size() const { return names_.size(); }
    const String& name(size_t i) const { return names_[i]; }
    long indexOf(std::string_view name) const;

private:
    std::vector<String> names_;
    std::unordered_map<String, size_t, StringHash, StringEq> index_;  // only for many names
};

// Counts of one shape taken in advance and handed to records one at a time, so that making a
// record adds nothing to the shape's count atomically; what is left goes back at the end. Used
// by one thread at a time (a statement's rows are made under its connection's lock).
class ShapeHolds {
public:
    ShapeHolds() = default;
    ShapeHolds(ShapeHolds&& o) noexcept : shape_(std::move(o.shape_)), prepaid_(std::exchange(o.prepaid_, 0)) {}
    ShapeHolds(const ShapeHolds&) = delete;
    ShapeHolds& operator=(const ShapeHolds&) = delete;
    ~ShapeHolds() { giveBack(); }
    ShapeHolds& operator=(Ref<AnonShape> shape) {
        giveBack();
        shape_ = std::move(shape);
        return *this;
    }
    const Ref<AnonShape>& shape() const { return shape_; }
    AnonShape* operator->() const { return shape_.get(); }
    explicit operator bool() const { return bool(shape_); }
    // One count of the shape, which must be set.
    Ref<AnonShape> take() {
        if (prepaid_ == 0) {
            shape_->retainMany(kBatch);
            prepaid_ = kBatch;
        }
        --prepaid_;
        return Ref<AnonShape>::adopt(shape_.get());
    }

private:
    static constexpr int kBatch = 256;
    void giveBack() {
        if (prepaid_) shape_->releaseMany(std::exchange(prepaid_, 0));
    }
    Ref<AnonShape> shape_;
    int prepaid_ = 0;
};

class Anon;

// The fields of a record in their order, as (name, value) pairs.
class AnonFields {
public:
    using Field = std::pair<const String&, const Dynamic&>;
    class Iterator {
    public:
        Iterator(const Anon* record, size_t i) : record_(record), i_(i) {}
        inline Field operator*() const;
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return i_ != o.i_; }
        bool operator==(const Iterator& o) const { return i_ == o.i_; }

    private:
        const Anon* record_;
        size_t i_;
    };
    explicit AnonFields(const Anon& record) : record_(&record) {}
    inline size_t size() const;
    bool empty() const { return size() == 0; }
    inline Field operator[](size_t i) const;
    Iterator begin() const { return Iterator(record_, 0); }
    Iterator end() const { return Iterator(record_, size()); }
    operator std::vector<std::pair<String, Dynamic>>() const;

private:
    const Anon* record_;
};

// A record made at run time; fields keep the order in which they were first set. A record made
// with a shape holds its values in the same block as itself and its names in the shape; setting a
// field it has changes only the value, adding or removing one gives it a layout of its own.
class Anon : public Object {
    RT_CLASS(Anon)
public:
    Anon() = default;
    Anon(std::initializer_list<std::pair<String, Dynamic>> fields);
    ~Anon() override;
    Anon(const Anon&) = delete;
    Anon& operator=(const Anon&) = delete;
    // A record with a shape is one block with its values (and, when it has a TextHome, its texts).
    static void operator delete(Anon* p, std::destroying_delete_t);
    // For a constructor that throws; a released record takes the delete above.
    static void operator delete(void* block) noexcept { ::operator delete(block); }
    static void operator delete(void*, void*) noexcept {}

    // A record of the shape's fields, all null.
    static Ref<Anon> withShape(const Ref<AnonShape>& shape);
    // A record of the shape's fields, field i holding value(i).
    template <class Value>
    static Ref<Anon> withShape(const Ref<AnonShape>& shape, Value&& value) {
        Ref<Anon> record = shapedBlock(shape);
        for (size_t i = 0; i < shape->size(); ++i) {
            new (&record->values_[i]) Dynamic(value(i));
            record->valueSlots_ = i + 1;
        }
        return record;
    }
    // The same, with the short texts of the values in the record's block too: value(i, texts)
    // makes field i and takes its texts from `texts.text(bytes, length)`; `textRoom` is at most
    // the sum of TextHome::footprint of the texts it will place.
    class Texts {
    public:
        // Inline, as it runs for every short text of every row.
        String text(const char* bytes, size_t length) {
            const size_t room = TextHome::footprint(length);
            if (size_t(end_ - next_) < room) return String(bytes, length);
            String s = home_->place(next_, bytes, length);
            next_ += room;
            ++placed_;
            return s;
        }

    private:
        friend class Anon;
        TextHome* home_ = nullptr;
        char* next_ = nullptr;
        char* end_ = nullptr;
        uint32_t placed_ = 0;
    };
    template <class Value>
    static Ref<Anon> withShapeAndTexts(ShapeHolds& shape, size_t textRoom, Value&& value) {
        Texts texts;
        Ref<Anon> record = textRoom ? shapedBlock(shape.take(), textRoom, texts) : shapedBlock(shape.take());
        record->fill(texts, value);
        return record;
    }
    // The same, made again in the block of `spare` (a record made here before, whose count the
    // caller kept) when nobody else holds it or a text in it, it still has the shape's layout and
    // holds no objects, and the texts fit: one block serves row after row while each is released
    // before the next is made. Otherwise in a new block. Either way `spare` then holds the record
    // handed back as well.
    template <class Value>
    static Ref<Anon> withShapeAndTexts(ShapeHolds& shape, size_t textRoom, Value&& value, Ref<Anon>& spare) {
        Texts texts;
        if (!spare || !spare->clearForRefill(shape.shape().get(), textRoom, texts))
            spare = textRoom ? shapedBlock(shape.take(), textRoom, texts) : shapedBlock(shape.take());
        spare->fill(texts, value);
        // Only `spare` can reach it, so the second count needs no atomic add.
        spare->retainUnshared();
        return Ref<Anon>::adopt(spare.get());
    }

    String toString() const override;

    Dynamic get(std::string_view name) const;
    const Dynamic* find(std::string_view name) const;
    void set(const String& name, const Dynamic& value);
    void reserve(size_t fields) {
        if (!shape_) fields_.reserve(fields);
    }
    // Adds a field the caller knows the record does not have yet (a row of distinct columns).
    void append(const String& name, const Dynamic& value);
    bool has(std::string_view name) const { return find(name) != nullptr; }
    bool remove(std::string_view name);
    size_t size() const { return shape_ ? shape_->size() : fields_.size(); }
    AnonFields fields() const { return AnonFields(*this); }
    // Field i in the order of the fields.
    const String& nameAt(size_t i) const { return shape_ ? shape_->name(i) : fields_[i].first; }
    const Dynamic& valueAt(size_t i) const { return shape_ ? values_[i] : fields_[i].second; }
    Dynamic& valueAt(size_t i) {
        written_ = true;
        return shape_ ? values_[i] : fields_[i].second;
    }

    Dynamic getField(const String& name, bool property) const override { return get(name); }
    void setField(const String& name, const Dynamic& value, bool property) override { set(name, value); }
    bool hasOpenFields() const override { return true; }
    bool hasField(const String& name) const override { return has(name); }
    bool deleteField(const String& name) override { return remove(name); }
    std::vector<String> fieldNames() const override;

private:
    long indexOf(std::string_view name) const;
    void reindex();
    // A record of the shape whose values are still to be made.
    static Ref<Anon> shapedBlock(Ref<AnonShape> shape);
    static Ref<Anon> shapedBlock(Ref<AnonShape> shape, size_t textRoom, Texts& texts);
    // Moves a shaped record's fields into a layout of its own.
    void ownLayout();
    template <class Value>
    void fill(Texts& texts, Value& value) {
        const size_t size = shape_->size();
        // Until it is through, a refill reads every value back (a value that throws stops it).
        ownPayloads_ = true;
        size_t payloads = 0;
        for (size_t i = 0; i < size; ++i) {
            const Dynamic* v = new (&values_[i]) Dynamic(value(i, texts));
            payloads += v->type_ >= Dynamic::Type::String;
            valueSlots_ = i + 1;
        }
        placedTexts_ = texts.placed_;
        ownPayloads_ = payloads != texts.placed_;
        written_ = false;
    }
    // When the holder of the only count may fill the block again with a record of `shape` whose
    // texts take `textRoom`: drops the values, points `texts` at the block's text room and says
    // yes. Else it leaves the record as it is.
    bool clearForRefill(const AnonShape* shape, size_t textRoom, Texts& texts) noexcept;
    // The values already released: the block's text room from `textsBegin` on is the fill's again.
    bool reuseBlock(char* textsBegin, Texts& texts) noexcept;
    using Index = std::unordered_map<String, size_t, StringHash, StringEq>;
    // Records are made by the C library's allocator, which the delete above gives them back to;
    // like every object, only through make (see Object).
    friend struct detail::Maker;
    static void* operator new(size_t size) { return ::operator new(size); }
    static void* operator new(size_t, void* at) noexcept { return at; }
    std::vector<std::pair<String, Dynamic>> fields_;
    // Made only once a record grows past a handful of fields.
    std::unique_ptr<Index> index_;
    Ref<AnonShape> shape_;  // set while the names are the shape's
    Dynamic* values_ = nullptr;  // a shaped record's values, right after it in its block
    size_t valueSlots_ = 0;
    TextHome* home_ = nullptr;  // the head of the block when the record holds texts in it
    size_t textRoom_ = 0;  // the room for texts after the values, when there is a home
    // What a refill needs to know without reading the values back: the texts the fill placed in
    // the block, whether it put texts of their own or objects there too, and whether a value may
    // have been written since (every write goes through the writable valueAt).
    uint32_t placedTexts_ = 0;
    bool ownPayloads_ = true;
    bool written_ = false;
};

inline AnonFields::Field AnonFields::Iterator::operator*() const { return {record_->nameAt(i_), record_->valueAt(i_)}; }
inline size_t AnonFields::size() const { return record_->size(); }
inline AnonFields::Field AnonFields::operator[](size_t i) const { return {record_->nameAt(i), record_->valueAt(i)}; }

inline Ref<Anon> makeAnon(std::initializer_list<std::pair<String, Dynamic>> fields) { return make<Anon>(fields); }

class Array : public Object {
    RT_CLASS(Array)
public:
    Array() = default;
    explicit Array(std::vector<Dynamic> items) : items_(std::move(items)) {}
    Array(std::initializer_list<Dynamic> items) : items_(items) {}

    String toString() const override;  // "[a,b,c]"

    size_t length() const { return items_.size(); }
    Dynamic get(int64_t i) const { return i >= 0 && size_t(i) < items_.size() ? items_[size_t(i)] : Dynamic(); }
    void set(int64_t i, const Dynamic& v);  // grows with nulls
    void push(const Dynamic& v) { items_.push_back(v); }
    Dynamic pop();
    Dynamic shift();
    void unshift(const Dynamic& v) { items_.insert(items_.begin(), v); }
    void insert(int64_t pos, const Dynamic& v);
    bool remove(const Dynamic& v);
    int64_t indexOf(const Dynamic& v, int64_t from = 0) const;
    String join(const String& sep) const;
    Ref<Array> copy() const { return make<Array>(items_); }
    std::vector<Dynamic>& items() { return items_; }
    const std::vector<Dynamic>& items() const { return items_; }

    Dynamic getField(const String& name, bool property) const override;
    std::vector<String> fieldNames() const override { return {}; }

private:
    std::vector<Dynamic> items_;
};

inline Ref<Array> makeArray(std::vector<Dynamic> items = {}) { return make<Array>(std::move(items)); }
// An array of the given values, each made or moved into place once: a braced list would copy
// every value (and count its object or text once more) on the way in.
template <class... V>
requires(sizeof...(V) > 0 && (std::is_convertible_v<V&&, Dynamic> && ...)) Ref<Array> makeArray(V&&... values) {
    std::vector<Dynamic> items;
    items.reserve(sizeof...(V));
    (items.emplace_back(std::forward<V>(values)), ...);
    return make<Array>(std::move(items));
}

// String-keyed map (`StringMap`); iteration order is the key order.
class StringMap : public Object {
    RT_CLASS(StringMap)
public:
    String toString() const override;
    void set(const String& k, const Dynamic& v) { map_[k] = v; }
    Dynamic get(const String& k) const {
        auto it = map_.find(k);
        return it == map_.end() ? Dynamic() : it->second;
    }
    bool exists(const String& k) const { return map_.count(k) != 0; }
    bool remove(const String& k) { return map_.erase(k) != 0; }
    std::vector<String> keys() const;
    void clear() { map_.clear(); }
    const std::map<String, Dynamic>& raw() const { return map_; }

private:
    std::map<String, Dynamic> map_;
};

class IntMap : public Object {
    RT_CLASS(IntMap)
public:
    String toString() const override;
    void set(int k, const Dynamic& v) { map_[k] = v; }
    Dynamic get(int k) const {
        auto it = map_.find(k);
        return it == map_.end() ? Dynamic() : it->second;
    }
    bool exists(int k) const { return map_.count(k) != 0; }
    bool remove(int k) { return map_.erase(k) != 0; }
    std::vector<int> keys() const;
    void clear() { map_.clear(); }
    const std::map<int, Dynamic>& raw() const { return map_; }

private:
    std::map<int, Dynamic> map_;
};

}  // namespace rt
