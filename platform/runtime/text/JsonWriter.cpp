// The JSON writer. Numbers are written so that they read back as the same value: whole numbers
// without a fraction (but -0.0, which keeps its sign), others in their shortest exact form; NaN
// and the infinities, which JSON cannot hold, become null. Strings are written as valid UTF-8.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/Json.hpp"
#include "runtime/text/List.hpp"
#include "runtime/text/Utf8Codec.hpp"

namespace rt {

namespace {

// Writes the whole value into out_ in one pass. active_ holds the objects now being written, so a
// cycle is found. fields_ counts the fields already written in the innermost open object and
// decides where commas go.
class JsonWriter {
public:
    // replacer_ is null when the given replacer was not a function, and then every value is
    // written as it is.
    JsonWriter(Function* replacer, std::string indent) : replacer_(replacer), indent_(std::move(indent)) {}

    String run(const Dynamic& value) {
        // The root goes through the replacer with key "". A root that is a function, or that the
        // replacer turns into one, is written as null.
        Dynamic v = resolve(String(""), value);
        if (v.as<Function>()) out_ += "null";
        else write(v, 0);
        return String(out_);
    }

private:
    // Called for every value before it is written. Array items get their index as a text key, e.g.
    // "0", "1".
    Dynamic resolve(const String& key, const Dynamic& value) {
        if (!replacer_) return value;
        const Dynamic args[] = {Dynamic(key), value};
        return replacer_->call(Args(args, 2));
    }

    // An empty indent means compact output, with no newlines and no blank after ':'. depth is the
    // number of indent units.
    void newline(int depth) {
        if (indent_.empty()) return;
        out_.push_back('\n');
        for (int i = 0; i < depth; ++i) out_ += indent_;
    }

    // 3.0 is written as "3", 0.5 as "0.5". 1e300 is whole but not below 2^53 (9007199254740992),
    // so it takes the shortest round-trip form, "1e+300". Below 2^53, whole doubles convert
    // exactly to long long.
    void writeNumber(double f) {
        if (!std::isfinite(f)) {
            out_ += "null";
            return;
        }
        char buf[40];
        // Tested before the whole-number path, which would write "0" and lose the sign.
        if (f == 0 && std::signbit(f)) {
            out_ += "-0.0";
            return;
        }
        if (f == std::trunc(f) && std::fabs(f) < 9007199254740992.0) {
            auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(f));
            out_.append(buf, r.ptr);
            return;
        }
        auto r = std::to_chars(buf, buf + sizeof buf, f);
        out_.append(buf, r.ptr);
    }

    void writeString(std::string_view s) {
        static const char* hex = "0123456789abcdef";
        out_.push_back('"');
        size_t run = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            if (c >= 0x80) {
                // Bytes that are not well-formed UTF-8 would make the text invalid JSON.
                const utf8::Decoded d = utf8::decodeAt(s, i);
                if (d.valid) {
                    // Skips the rest of the sequence, and the loop's ++i steps past its last byte.
                    i += d.size - 1;
                    continue;
                }
                // An invalid byte is replaced and only one byte is skipped, so the bytes after it
                // are checked afresh.
                out_.append(s.substr(run, i - run));
                utf8::append(out_, utf8::kReplacement);
                run = i + 1;
                continue;
            }
            if (c >= 0x20 && c != '"' && c != '\\') continue;
            out_.append(s.substr(run, i - run));
            run = i + 1;
            switch (c) {
                case '"':
                    out_ += "\\\"";
                    break;
                case '\\':
                    out_ += "\\\\";
                    break;
                case '\n':
                    out_ += "\\n";
                    break;
                case '\r':
                    out_ += "\\r";
                    break;
                case '\t':
                    out_ += "\\t";
                    break;
                case '\b':
                    out_ += "\\b";
                    break;
                case '\f':
                    out_ += "\\f";
                    break;
                default:
                    out_ += "\\u00";
                    out_.push_back(hex[c >> 4]);
                    out_.push_back(hex[c & 15]);
            }
        }
        out_.append(s.substr(run));
        out_.push_back('"');
    }

    // Serves both Array items and List items. Functions become null here, unlike in objects, so
    // that later items keep their positions.
    template <class Items>
    void writeArray(const Items& items, int depth) {
        out_.push_back('[');
        int64_t index = 0;
        for (const Dynamic& item : items) {
            if (index) out_.push_back(',');
            newline(depth + 1);
            Dynamic v = resolve(String::fromInt(index++), item);
            if (v.as<Function>()) out_ += "null";
            else write(v, depth + 1);
        }
        // An empty array stays "[]" even when indenting.
        if (index) newline(depth);
        out_.push_back(']');
    }

    void openObject() {
        out_.push_back('{');
        fields_ = 0;
    }
    // A value that is a function after the replacer is left out, key and all, and does not count
    // toward fields_.
    void field(const String& key, const Dynamic& value, int depth) {
        Dynamic v = resolve(key, value);
        if (v.as<Function>()) return;  // functions are not data
        if (fields_++) out_.push_back(',');
        newline(depth + 1);
        writeString(key.view());
        out_ += indent_.empty() ? ":" : ": ";
        write(v, depth + 1);
    }
    void closeObject(int depth, int count) {
        if (count) newline(depth);
        out_.push_back('}');
    }

    void writeObject(const Object& o, int depth) {
        // A nested object written through field() resets fields_, so the outer count is saved and
        // restored. In {"a":{"b":1},"c":2}, the outer count is 1 again after the inner object, so
        // "c" gets its comma.
        int saved = fields_;
        openObject();
        // Anon fields are written in their stored order, and the maps from their raw storage,
        // IntMap keys as decimal text. Any other object is written through fieldNames() and
        // getField().
        if (auto* anon = dynamic_cast<const Anon*>(&o)) {
            for (const auto& [k, v] : anon->fields()) field(k, v, depth);
        } else if (auto* map = dynamic_cast<const StringMap*>(&o)) {
            for (const auto& [k, v] : map->raw()) field(k, v, depth);
        } else if (auto* imap = dynamic_cast<const IntMap*>(&o)) {
            for (const auto& [k, v] : imap->raw()) field(String::fromInt(k), v, depth);
        } else {
            for (const String& name : o.fieldNames()) field(name, o.getField(name, true), depth);
        }
        closeObject(depth, fields_);
        fields_ = saved;
    }

    // Scalars are written directly and never count toward the depth limit. Enum values and classes
    // are written as their text form before the checks for cycles and depth.
    void write(const Dynamic& v, int depth) {
        switch (v.type()) {
            case Dynamic::Type::Null:
                out_ += "null";
                return;
            case Dynamic::Type::Bool:
                out_ += v.asBool() ? "true" : "false";
                return;
            case Dynamic::Type::Int:
            case Dynamic::Type::Int64: {
                char buf[24];
                auto r = std::to_chars(buf, buf + sizeof buf, v.asInt64());
                out_.append(buf, r.ptr);
                return;
            }
            case Dynamic::Type::Float:
                writeNumber(v.asFloat());
                return;
            case Dynamic::Type::String:
                writeString(v.rawString().view());
                return;
            case Dynamic::Type::Object:
                break;
        }
        Object* o = v.asObject();
        if (dynamic_cast<EnumValue*>(o) || dynamic_cast<Class*>(o)) {
            writeString(o->toString().view());
            return;
        }
        // The root is at depth 0, so containers at depths 0 to kMaxDepth - 1 are written, the same
        // number of levels the parser accepts.
        if (depth >= Json::kMaxDepth)
            throwError("Json.stringify: nesting deeper than " + std::to_string(Json::kMaxDepth));
        // active_ holds only the chain of enclosing containers, so an object that appears twice
        // side by side is written twice, and only a real cycle fails.
        if (std::find(active_.begin(), active_.end(), o) != active_.end())
            throwError("Json.stringify: the value contains itself");
        active_.push_back(o);
        if (auto* a = dynamic_cast<Array*>(o)) writeArray(a->items(), depth);
        else if (auto* l = dynamic_cast<List*>(o)) writeArray(l->items(), depth);
        else writeObject(*o, depth);
        active_.pop_back();
    }

    Function* replacer_;
    std::string indent_;
    std::string out_;
    std::vector<const Object*> active_;
    int fields_ = 0;
};

// A text indent is used as given, of any length. A number gives that many blanks, clamped to
// 0..10, so 4 gives four blanks, 20 gives ten and -1 none. Any other value gives compact output.
std::string indentOf(const Dynamic& space) {
    if (space.isString()) return space.rawString().str();
    if (space.isNumber()) return std::string(size_t(std::clamp(space.asInt(), 0, 10)), ' ');
    return {};
}

}  // namespace

String Json::stringify(const Dynamic& value, const Dynamic& replacer, const Dynamic& space) {
    return JsonWriter(replacer.as<Function>(), indentOf(space)).run(value);
}

}  // namespace rt
