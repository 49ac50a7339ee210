/*
 * Splits a URL into fourteen named parts in the constructor. The anchored authority expression
 * fills protocol through port from groups 1 to 7. splitRelativePart then splits the text from the
 * end of that match into the relative, path, directory, file, query and anchor spans. source is
 * set last, as the text from the start up to where the relative part stopped. part(i) maps an
 * index to a member in partNames order; the constructor and toString both go through it, and a
 * part the text lacks stays a null string.
 */
#include "app/URLParser.hpp"

#include "app/UrlRelativePart.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/regex/EReg.hpp"
#include "runtime/text/Utf8.hpp"

namespace kestrin {

namespace {
// The URL expression up to the end of the authority (groups 0 to 7). Every group after it is
// optional and the expression is not anchored at its end, so what these groups take is final;
// the rest is split by splitRelativePart, which gives what the expression's remaining groups do:
// "(((/(?:[^?#](?![^?#/]*\.[^?#/.]+(?:[?#]|$)))*/?)?([^?#/]*))(?:\?([^#]*))?(?:#(.*))?)".
const rt::String kAuthorityExpression(
    "^(?:(?![^:@]+:[^:@/]*@)([^:/?#.]+):)?(?://)?((?:(([^:@]*)(?::([^:@]*))?)?@)?([^:/?#]*)(?::(\\d*))?)");
constexpr int kAuthorityGroups = 8;
}  // namespace

const std::array<const char*, 14>& URLParser::partNames() {
    static const std::array<const char*, 14> names = {"source",    "protocol", "authority", "userInfo", "user",
                                                      "password",  "host",     "port",      "relative", "path",
                                                      "directory", "file",     "query",     "anchor"};
    return names;
}

rt::Ref<rt::Array> URLParser::get_parts() {
    auto names = rt::make<rt::Array>();
    for (const char* name : partNames()) names->push(rt::Dynamic(name));
    return names;
}

rt::String* URLParser::part(size_t i) {
    rt::String* parts[] = {&source, &protocol, &authority, &userInfo,  &user, &password, &host,
                           &port,   &relative, &path,      &directory, &file, &query,    &anchor};
    // i must be below 14, the number of names in partNames, and index i picks the member named
    // partNames()[i].
    return parts[i];
}

URLParser::URLParser(const rt::String& text) : url(text) {
    auto expression = rt::make<rt::EReg>(kAuthorityExpression, rt::String(""));
    // A null url, text that is not valid UTF-8 and a failed match all end in the same error.
    if (url.isNull() || !rt::Utf8::validate(url) || !expression->match(url))
        rt::throwError(rt::String("regexp_matched - no valid match"));
    // Group 0, the whole match, is not stored as source, because source must also cover the
    // relative part split below.
    for (int i = 1; i < kAuthorityGroups; ++i) *part(size_t(i)) = expression->matched(i);
    const std::string_view all = url.view();
    // The expression is anchored at the start, so the length of group 0 is the position where the
    // authority ended.
    const UrlRelativePart rest = splitRelativePart(all, expression->matched(0).length());
    auto take = [&](const UrlSpan& span) {
        return span.present() ? rt::String(all.substr(span.from, span.to - span.from)) : rt::String();
    };
    relative = take(rest.relative);
    path = take(rest.path);
    directory = take(rest.directory);
    file = take(rest.file);
    query = take(rest.query);
    anchor = take(rest.anchor);
    // relative.to is always set, so source is never null here; after an anchor it ends at the
    // first line feed.
    source = rt::String(all.substr(0, rest.relative.to));
}

rt::String URLParser::toString() const {
    rt::StringBuilder b;
    // The output has one "name: value" line per part after the header, with no trailing line feed,
    // and null values are shown as "null".
    b.add("For Url -> ").add(url.isNull() ? rt::String("null") : url).add('\n');
    for (size_t i = 0; i < partNames().size(); ++i) {
        if (i) b.add('\n');
        const rt::String* value = part(i);
        b.add(partNames()[i]).add(": ").add(value->isNull() ? rt::String("null") : *value);
    }
    return b.build();
}

// Exposes the constructor, every part as a field (source marked nullable), _parts, parse and
// toString to scripts.
RT_REGISTER(URLParser, "URLParser", [](rt::ClassBuilder<URLParser>& b) {
    b.constructor<rt::String>()
        .field<&URLParser::url>("url")
        .field<&URLParser::source>("source", rt::nullable)
        .field<&URLParser::protocol>("protocol")
        .field<&URLParser::authority>("authority")
        .field<&URLParser::userInfo>("userInfo")
        .field<&URLParser::user>("user")
        .field<&URLParser::password>("password")
        .field<&URLParser::host>("host")
        .field<&URLParser::port>("port")
        .field<&URLParser::relative>("relative")
        .field<&URLParser::path>("path")
        .field<&URLParser::directory>("directory")
        .field<&URLParser::file>("file")
        .field<&URLParser::query>("query")
        .field<&URLParser::anchor>("anchor")
        .staticProperty<&URLParser::get_parts>("_parts")
        .staticMethod<&URLParser::parse>("parse")
        .method("toString", 0, [](URLParser& self, rt::Args) -> rt::Dynamic { return rt::Dynamic(self.toString()); });
});

}  // namespace kestrin
