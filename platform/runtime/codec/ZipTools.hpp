#pragma once
// Entry helpers ("zip.Tools"): `compress(entry, level)` deflates a stored entry record in
// place (keeping its CRC-32 of the content), `uncompress(entry)` inflates it back. Both return
// the record, for callers (such as Lua) that hand over a copy.
#include "runtime/core/Dynamic.hpp"

namespace rt {

class ZipTools : public Object {
    RT_CLASS(ZipTools)
public:
    static Dynamic compress(const Dynamic& entry, int level);
    static Dynamic uncompress(const Dynamic& entry);
};

}  // namespace rt
