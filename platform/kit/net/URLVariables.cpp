/*
 * Keeps a query string's name/value pairs as the object's own dynamic fields, all held in the one
 * vars_ store. decode parses text into that store and toString writes the store back form-encoded.
 * The field overrides send script reads, writes and checks to the same store. getField still lets
 * registered class members such as decode and toString take precedence over a variable of the same
 * name.
 */
#include "kit/net/URLVariables.hpp"

#include "kit/errors/Error.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/text/StringTools.hpp"

namespace nme {

namespace {

// Form encoding as scripts expect it: a blank is "%20", not "+".
rt::String encodePart(const rt::Dynamic& v) { return rt::StringTools::urlEncode(rt::toString(v)); }

}  // namespace

URLVariables::URLVariables(const rt::String& source) {
    // A null source leaves the variables empty; any other text goes through decode and may throw
    // error 2101.
    if (!source.isNull()) decode(source);
}

void URLVariables::decode(const rt::String& source) {
    // Parsed whole before anything is added, so a malformed source changes nothing.
    std::vector<std::pair<rt::String, rt::Dynamic>> pairs;
    for (const rt::String& pair : source.split("&")) {
        // Empty pieces, as from "a=1&&b=2" or a trailing '&', are skipped rather than rejected.
        if (pair.empty()) continue;
        auto eq = pair.view().find('=');
        if (eq == std::string_view::npos)
            throwKitError<Error>(2101,
                                 "The String passed to URLVariables.decode() must be a URL-encoded query "
                                 "string containing name/value pairs.");
        // Only the first '=' splits, so "a=b=c" gives name "a" and value "b=c". Each half is
        // URL-decoded after the split, so an encoded %3D stays inside its part.
        pairs.emplace_back(rt::StringTools::urlDecode(pair.substr(0, int64_t(eq))),
                           rt::Dynamic(rt::StringTools::urlDecode(pair.substr(int64_t(eq) + 1))));
    }
    for (auto& [name, value] : pairs) {
        const rt::Dynamic* old = vars_->find(name.view());
        if (!old) {
            vars_->set(name, value);
        } else if (auto* list = old->as<rt::Array>()) {
            list->push(value);
        } else {
            // Second value for a name: the old value and the new one become a two-item array, so
            // "x=1&x=2" gives x = ["1", "2"].
            vars_->set(name, rt::Dynamic(rt::make<rt::Array>(std::initializer_list<rt::Dynamic>{*old, value})));
        }
    }
}

rt::String URLVariables::toString() const {
    rt::StringBuilder out;
    auto add = [&out](const rt::String& name, const rt::Dynamic& v) {
        // '&' is added only between pairs, never before the first one.
        if (out.length()) out.add('&');
        out.add(rt::StringTools::urlEncode(name)).add('=').add(encodePart(v));
    };
    for (const auto& [name, value] : vars_->fields()) {
        if (auto* list = value.as<rt::Array>())
            for (const auto& item : list->items()) add(name, item);
        else add(name, value);
    }
    return out.build();
}

rt::Dynamic URLVariables::getField(const rt::String& name, bool property) const {
    // Registered members win, so vars.decode still reaches the method even when a variable named
    // "decode" exists.
    if (getClass()->findMember(name)) return Object::getField(name, property);
    return vars_->get(name.view());
}

// Every write becomes a variable, whatever the property flag says.
void URLVariables::setField(const rt::String& name, const rt::Dynamic& value, bool) { vars_->set(name, value); }

bool URLVariables::hasField(const rt::String& name) const { return vars_->has(name.view()); }

RT_REGISTER(URLVariables, "nme.net.URLVariables", [](rt::ClassBuilder<URLVariables>& b) {
    b.constructor("source: String = nil",
                  [](rt::Args a) -> rt::Dynamic { return rt::Dynamic(rt::make<URLVariables>(textArg(a, 0))); })
        .method<&URLVariables::decode>("decode(source)")
        .method<&URLVariables::toString>("toString");
});

}  // namespace nme
