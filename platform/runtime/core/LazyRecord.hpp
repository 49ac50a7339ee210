#pragma once
// A record that a script engine reads field by field: made by its maker on the first read and
// turned into the engine's own table one field at a time, so a large namespace (a Lib table)
// costs only the fields a script reaches.
#include <functional>
#include <mutex>

#include "runtime/core/Containers.hpp"

namespace rt {

class LazyRecord : public Object {
    RT_CLASS(LazyRecord)
public:
    using Maker = std::function<Ref<Anon>()>;
    explicit LazyRecord(Maker make) : make_(std::move(make)) {}

    // The record, made on the first call (an empty one when the maker gives none); a failing
    // maker throws and is asked again next time.
    const Ref<Anon>& record();

private:
    std::mutex lock_;
    Maker make_;
    Ref<Anon> record_;
};

}  // namespace rt
