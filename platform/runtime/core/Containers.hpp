#pragma once
// The runtime's dynamic containers: records with ordered fields, arrays and string/int maps.
#include <map>
#include <unordered_map>
#include <vector>

#include "runtime/core/Dynamic.hpp"

namespace rt {

// A record made at run time; fields keep the order in which they were first set.
class Anon : public Object {
    RT_CLASS(Anon)
public:
    Anon() = default;
    Anon(std::initializer_list<std::pair<String, Dynamic>> fields);

    String toString() const override;

    Dynamic get(std::string_view name) const;
    const Dynamic* find(std::string_view name) const;
    void set(const String& name, const Dynamic& value);
    void reserve(size_t fields) { fields_.reserve(fields); }
    // Adds a field the caller knows the record does not have yet (a row of distinct columns).
    void append(const String& name, const Dynamic& value);
    bool has(std::string_view name) const { return find(name) != nullptr; }
    bool remove(std::string_view name);
    size_t size() const { return fields_.size(); }
    const std::vector<std::pair<String, Dynamic>>& fields() const { return fields_; }

    Dynamic getField(const String& name, bool property) const override { return get(name); }
    void setField(const String& name, const Dynamic& value, bool property) override { set(name, value); }
    bool hasField(const String& name) const override { return has(name); }
    bool deleteField(const String& name) override { return remove(name); }
    std::vector<String> fieldNames() const override;

private:
    long indexOf(std::string_view name) const;
    void reindex();
    std::vector<std::pair<String, Dynamic>> fields_;
    // Built only once a record grows past a handful of fields.
    std::unordered_map<String, size_t, StringHash, StringEq> index_;
};

inline Ref<Anon> makeAnon(std::initializer_list<std::pair<String, Dynamic>> fields) {
    return make<Anon>(fields);
}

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

// String-keyed map (`StringMap`); iteration order is the key order.
class StringMap : public Object {
    RT_CLASS(StringMap)
public:
    String toString() const override;
    void set(const String& k, const Dynamic& v) { map_[k] = v; }
    Dynamic get(const String& k) const { auto it = map_.find(k); return it == map_.end() ? Dynamic() : it->second; }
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
    Dynamic get(int k) const { auto it = map_.find(k); return it == map_.end() ? Dynamic() : it->second; }
    bool exists(int k) const { return map_.count(k) != 0; }
    bool remove(int k) { return map_.erase(k) != 0; }
    std::vector<int> keys() const;
    void clear() { map_.clear(); }
    const std::map<int, Dynamic>& raw() const { return map_; }
private:
    std::map<int, Dynamic> map_;
};

}  // namespace rt
