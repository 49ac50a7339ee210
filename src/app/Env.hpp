#pragma once
// Static utilities and settings of the application: the trace formatter, UTF-8 text operations
// that count characters, unit conversion, rounding, and the database helpers (line reader, paged
// select, SQL script runner).
#include <optional>

#include "app/db/Connection.hpp"
#include "runtime/core/Trace.hpp"

namespace rt {
class Input;
}

namespace kestrin {

class Env : public rt::Object {
    RT_CLASS(Env)
public:
    // Settings.
    static inline double SCALE = 1.0;
    static inline bool UNIT_TESTING = false;
    static inline int ACCURACY = 1000000;
    static inline int MAX_FRAME_RATE = 60;
    static inline double AWAILABLE_TIME_FOR_DRAW = 1.0 / 6.0;
    static inline int MIN_FRAME_RATE = 10;
    static inline int MAX_TEXTURE_SIZE = 2048;
    static inline int BITMAP_SIZE_MULTIPLIER = 7;
    static inline int VISIBLE_BITMAPS = 3;
    static inline rt::String defaultSystemFontName{"_sans"};
    static inline rt::String defaultSystemBoldFontName{"_sans"};
    static inline double defaultSystemFontSize = 12;

    // className + "->" + methodName + "[" + lineNumber + "] " + value, silenced by UNIT_TESTING.
    static void log(const rt::Dynamic& value, const rt::PosInfos* pos);
    static rt::String logLine(const rt::Dynamic& value, const rt::PosInfos* pos);

    // Need the display kit (stage, fonts, screen, bitmaps, its clock); they fail until it stands.
    static void setup();
    static rt::String getPathToAssetFile(const rt::String& name);
    static double mmToPixels(double mm);
    static double pixelsToMm(double px);
    static void disposeBitmapData(const rt::Dynamic& bitmapData);
    static rt::Dynamic createBitmapData(int width, int height, bool transparent = true);
    static void disposeBitmap(const rt::Dynamic& bitmap);
    static double getCurrentTimeStamp();

    // UTF-8 text; positions and lengths count characters. A sequence cut short by the end of the
    // text fails with "Invalid UTF8".
    static int uLength(const rt::String& text);
    static int uCharCodeAt(const rt::String& text, int index);
    static int indexOfToUIndexOf(const rt::String& text, int bytePos);
    static int uIndexOf(const rt::String& text, const rt::String& value, int startBytePos = 0);
    static rt::String uSubstr(const rt::String& text, int pos, std::optional<int> len = std::nullopt);
    static rt::String fromCharCode(int code);

    // x rounded to the decimals that ACCURACY gives, halves up.
    static double round(double x);

    static void emptyArrayInt(const rt::Ref<rt::Array>& a);
    static void emptyArrayFloat(const rt::Ref<rt::Array>& a);

    // One line of UTF-8 bytes without its line end; a byte-order mark at its start is dropped.
    static rt::String readUtf8Line(rt::Input& input);

    // Counts the rows of `sql`, reports the count, then hands every row to onRow, `pageSize` rows
    // per query, and reports the rows delivered. Callbacks are function values or null.
    static void selectResultSet(db::Connection& connection, int pageSize, const rt::String& sql,
                                const rt::Dynamic& onCount, const rt::Dynamic& onRow, const rt::Dynamic& onDone,
                                const rt::Ref<rt::Array>& params = nullptr);

    // Runs an SQL script (a file path, or the text itself) statement by statement, by default
    // inside one transaction that an error rolls back.
    static void runSQL(db::Connection& connection, const rt::String& script, bool isFile = true,
                       bool transaction = true);
};

}  // namespace kestrin
