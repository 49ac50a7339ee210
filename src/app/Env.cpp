/*
 * Implements the Env helpers that need neither the display kit nor the database, and registers
 * every Env setting and method with the runtime under the name Env. Most methods bind directly.
 * Those that take an optional flag, a connection, an input, a position record or an optional
 * length go through lambdas that unpack rt::Args by hand, so nulls get defaults and objects of the
 * wrong type fail with a named error. The log entry turns a position record from a script into a
 * PosInfos whose strings live in the lambda's locals for the length of the call.
 */
#include "app/Env.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/StandardOutput.hpp"
#include "runtime/io/Stream.hpp"

namespace kestrin {

namespace {

// Fills in absent parts of a position with the text null, so a log line without a position reads
// null->null[0] followed by the value.
const char* orNull(const char* s) { return s ? s : "null"; }

}  // namespace

rt::String Env::logLine(const rt::Dynamic& value, const rt::PosInfos* pos) {
    rt::StringBuilder b;
    b.add(orNull(pos ? pos->className : nullptr)).add("->").add(orNull(pos ? pos->methodName : nullptr));
    b.add('[').add(std::to_string(pos ? pos->lineNumber : 0)).add("] ").add(rt::toString(value));
    return b.build();
}

void Env::log(const rt::Dynamic& value, const rt::PosInfos* pos) {
    // While UNIT_TESTING is set nothing is written, but logLine still builds the same text when
    // called directly.
    if (UNIT_TESTING) return;
    rt::io::StandardOutput::line(logLine(value, pos).view());
}

rt::String Env::fromCharCode(int code) { return rt::String::fromCharCode(uint32_t(code)); }

// Rounding by floor(v + 0.5) sends halves toward plus infinity: a scaled value of 2.5 gives
// floor(3.0) = 3, and -2.5 gives floor(-2.0) = -2.
double Env::round(double x) {
    // In floating point throughout: a trip through a 32-bit integer would wrap for |x| past
    // 2147 with the default accuracy.
    return std::floor(x * ACCURACY + 0.5) / ACCURACY;
}

// A null array is ignored. Otherwise elements are popped until the length reads 0, which empties
// the array in place, so every holder of the same array sees it empty.
void Env::emptyArrayInt(const rt::Ref<rt::Array>& a) {
    if (a)
        while (a->length() > 0) a->pop();
}

// The float variant runs the same loop, because popping does not depend on the element type.
void Env::emptyArrayFloat(const rt::Ref<rt::Array>& a) { emptyArrayInt(a); }

namespace {

// An absent (null) flag takes its default.
bool flag(rt::Args a, size_t i, bool otherwise) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? otherwise : rt::fromDynamic<bool>(v);
}

// Anything that is not a db::Connection, null included, fails with its own text in the error
// before any use.
db::Connection& requireConnection(const rt::Dynamic& v) {
    auto* c = v.as<db::Connection>();
    if (!c) rt::throwError(rt::String("Invalid connection: ") + rt::toString(v));
    return *c;
}

// The three strings are written into the caller's locals and pos points into them. The returned
// PosInfos therefore stays valid only while those locals live unchanged.
rt::PosInfos positionOf(const rt::Dynamic& record, std::string& file, std::string& cls, std::string& method) {
    rt::PosInfos pos{nullptr, 0, nullptr, nullptr};
    auto text = [&](const char* name, std::string& keep) -> const char* {
        rt::Dynamic v = rt::getField(record, rt::String(name));
        // A missing field leaves that pointer null, which logLine prints as null.
        if (v.isNull()) return nullptr;
        keep = rt::toString(v).str();
        return keep.c_str();
    };
    pos.fileName = text("fileName", file);
    pos.className = text("className", cls);
    pos.methodName = text("methodName", method);
    pos.lineNumber = rt::getField(record, rt::String("lineNumber")).asInt();
    return pos;
}

}  // namespace

RT_REGISTER(Env, "Env", [](rt::ClassBuilder<Env>& b) {
    b.staticVar<&Env::SCALE>("SCALE")
        .staticVar<&Env::UNIT_TESTING>("UNIT_TESTING")
        .staticVar<&Env::ACCURACY>("ACCURACY")
        .staticVar<&Env::MAX_FRAME_RATE>("MAX_FRAME_RATE")
        .staticVar<&Env::AWAILABLE_TIME_FOR_DRAW>("AWAILABLE_TIME_FOR_DRAW")
        .staticVar<&Env::MIN_FRAME_RATE>("MIN_FRAME_RATE")
        .staticVar<&Env::MAX_TEXTURE_SIZE>("MAX_TEXTURE_SIZE")
        .staticVar<&Env::BITMAP_SIZE_MULTIPLIER>("BITMAP_SIZE_MULTIPLIER")
        .staticVar<&Env::VISIBLE_BITMAPS>("VISIBLE_BITMAPS")
        .staticVar<&Env::defaultSystemFontName>("defaultSystemFontName")
        .staticVar<&Env::defaultSystemBoldFontName>("defaultSystemBoldFontName")
        .staticVar<&Env::defaultSystemFontSize>("defaultSystemFontSize")
        .staticMethod("log", 2,
                      [](rt::Args a) -> rt::Dynamic {
                          std::string file, cls, method;
                          const rt::Dynamic& record = rt::arg(a, 1);
                          rt::PosInfos pos = positionOf(record, file, cls, method);
                          Env::log(rt::arg(a, 0), record.isNull() ? nullptr : &pos);
                          return rt::Dynamic();
                      })
        .staticMethod<&Env::setup>("setup")
        .staticMethod<&Env::getPathToAssetFile>("getPathToAssetFile")
        .staticMethod("readUtf8Line", 1,
                      [](rt::Args a) -> rt::Dynamic {
                          // Only an rt::Input is accepted; anything else, null included, fails
                          // before any byte is read.
                          auto* input = rt::arg(a, 0).as<rt::Input>();
                          if (!input) rt::throwError(rt::String("Invalid input: a file input expected"));
                          return rt::Dynamic(Env::readUtf8Line(*input));
                      })
        .staticMethod("selectResultSet", 7,
                      [](rt::Args a) -> rt::Dynamic {
                          // The arguments map in order to the connection, the page size, the SQL
                          // text, the count, row and done callbacks, and the parameter array.
                          Env::selectResultSet(requireConnection(rt::arg(a, 0)), rt::arg(a, 1).asInt(),
                                               rt::fromDynamic<rt::String>(rt::arg(a, 2)), rt::arg(a, 3), rt::arg(a, 4),
                                               rt::arg(a, 5), rt::fromDynamic<rt::Ref<rt::Array>>(rt::arg(a, 6)));
                          return rt::Dynamic();
                      })
        .staticMethod("runSQL", 4,
                      [](rt::Args a) -> rt::Dynamic {
                          // Both flags are true when null: the script is then read as a file path
                          // and runs inside one transaction.
                          Env::runSQL(requireConnection(rt::arg(a, 0)), rt::fromDynamic<rt::String>(rt::arg(a, 1)),
                                      flag(a, 2, true), flag(a, 3, true));
                          return rt::Dynamic();
                      })
        .staticMethod<&Env::uLength>("uLength")
        .staticMethod<&Env::uCharCodeAt>("uCharCodeAt")
        .staticMethod<&Env::indexOfToUIndexOf>("indexOfToUIndexOf")
        .staticMethod(
            "uIndexOf", 3,
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(Env::uIndexOf(rt::fromDynamic<rt::String>(rt::arg(a, 0)),
                                                 rt::fromDynamic<rt::String>(rt::arg(a, 1)), rt::arg(a, 2).asInt()));
            })
        .staticMethod(
            "uSubstr", 3,
            [](rt::Args a) -> rt::Dynamic {
                // A null length becomes nullopt, which uSubstr takes as running to the end of the
                // text; any other value is read as an int.
                const rt::Dynamic& len = rt::arg(a, 2);
                return rt::Dynamic(Env::uSubstr(rt::fromDynamic<rt::String>(rt::arg(a, 0)), rt::arg(a, 1).asInt(),
                                                len.isNull() ? std::nullopt : std::optional<int>(len.asInt())));
            })
        .staticMethod<&Env::fromCharCode>("fromCharCode")
        .staticMethod<&Env::mmToPixels>("mmToPixels")
        .staticMethod<&Env::pixelsToMm>("pixelsToMm")
        .staticMethod<&Env::round>("round")
        .staticMethod<&Env::disposeBitmapData>("disposeBitmapData")
        .staticMethod("createBitmapData", 3,
                      [](rt::Args a) -> rt::Dynamic {
                          // A null transparency flag makes a transparent bitmap, the same as the
                          // header default.
                          return Env::createBitmapData(rt::arg(a, 0).asInt(), rt::arg(a, 1).asInt(), flag(a, 2, true));
                      })
        .staticMethod<&Env::disposeBitmap>("disposeBitmap")
        .staticMethod<&Env::emptyArrayInt>("emptyArrayInt")
        .staticMethod<&Env::emptyArrayFloat>("emptyArrayFloat")
        .staticMethod<&Env::getCurrentTimeStamp>("getCurrentTimeStamp");
});

}  // namespace kestrin
