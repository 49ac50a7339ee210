/*
 * Implements the parser base, which collects dependencies and finished assets, and the registry
 * that picks a bundled parser for a file. Subclasses call addDependency while parsing or
 * resolving, and call finalizeAsset as each asset completes. forFile returns null until
 * enableAllBundled has run; the flag is atomic, so any thread may read it.
 */
#include "kit3d/loaders/parsers/ParserBase.hpp"

#include <atomic>
#include <cctype>

#include "kit3d/loaders/misc/ResourceDependency.hpp"
#include "kit3d/loaders/parsers/OBJParser.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

ParserBase::~ParserBase() = default;

rt::Ref<rt::Array> ParserBase::get_dependencies() const {
    // Builds a fresh script array on each call, so changes to it don't reach the parser's list.
    auto a = rt::make<rt::Array>();
    for (const auto& d : dependencies_) a->push(rt::Dynamic(d));
    return a;
}

void ParserBase::addDependency(const rt::String& id, const rt::String& url, bool raw) {
    // Data starts null, and the parser is the weak parent; asset events are not suppressed.
    dependencies_.push_back(
        rt::make<ResourceDependency>(id, rt::make<nme::URLRequest>(url).get(), rt::Dynamic(), this, raw));
}

void ParserBase::finalizeAsset(NamedAssetBase* asset, const rt::String& name) {
    if (!asset) return;
    // A null or empty name keeps the asset's current name, but the asset is still listed.
    if (!name.isNull() && !name.empty()) asset->set_name(name);
    assets_.emplace_back(asset);
}

namespace {
std::atomic<bool> bundled{false};
bool endsWith(const std::string& s, const char* tail) {
    const std::string t(tail);
    if (s.size() < t.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - t.size() + i])) != t[i]) return false;
    return true;
}
}  // namespace

void Parsers::enableAllBundled() { bundled = true; }
bool Parsers::enabled() { return bundled; }

rt::Ref<ParserBase> Parsers::forFile(const std::string& url, const std::string& data) {
    if (!bundled) return nullptr;
    // The query or fragment is cut first, so "a.obj?v=2" still matches by extension; otherwise the
    // content decides.
    std::string path = url.substr(0, url.find_first_of("?#"));
    if (endsWith(path, ".obj") || OBJParser::supportsData(data)) return rt::make<OBJParser>(1.0);
    return nullptr;
}

RT_REGISTER(ParserBase, "away3d.loaders.parsers.ParserBase", [](rt::ClassBuilder<ParserBase>& b) {
    b.extends<nme::EventDispatcher>()
        .field<&ParserBase::dataFormat>("dataFormat", false)
        .property<&ParserBase::get_dependencies>("dependencies");
});

RT_REGISTER(ParserDataFormat, "away3d.loaders.parsers.ParserDataFormat", [](rt::ClassBuilder<ParserDataFormat>& b) {
    b.constant("BINARY", ParserDataFormat::BINARY).constant("PLAIN_TEXT", ParserDataFormat::PLAIN_TEXT);
});

RT_REGISTER(Parsers, "away3d.loaders.parsers.Parsers",
            [](rt::ClassBuilder<Parsers>& b) { b.staticMethod<&Parsers::enableAllBundled>("enableAllBundled"); });

}  // namespace away3d
