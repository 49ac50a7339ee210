#pragma once
// What the rest of the system relies on from a query result.
#include <cstdint>

#include "runtime/core/Containers.hpp"
#include "runtime/text/List.hpp"

namespace rt {
class Class;
}

namespace kestrin::db {

class ResultSet : public rt::Object {
public:
    // The registered interface that implementations name in `implements`.
    static rt::Class* interfaceClass();

    virtual int get_nfields() = 0;
    // Rows not yet handed out (statements without columns: the rows they changed).
    virtual int get_length() = 0;
    virtual bool hasNext() = 0;
    // The next row record, or null at the end.
    virtual rt::Dynamic next() = 0;
    // Every row still to come, in order; afterwards the result set is exhausted.
    virtual rt::Ref<rt::List> results() = 0;
    // Column n of the row fetched last: as text (null stays null), as an integer, as a float.
    virtual rt::String getResult(int n) = 0;
    virtual int64_t getIntResult(int n) = 0;
    virtual double getFloatResult(int n) = 0;
    // Lets the native result go; rows already cached are dropped.
    virtual void close() = 0;
};

}  // namespace kestrin::db
