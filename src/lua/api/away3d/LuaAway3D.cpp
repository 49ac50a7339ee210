/*
 * Builds the Lib.Away3D table from the rows. One template, built once, holds the constructor
 * bindings, class values and constant tables that every session shares. Utils is made per session
 * because its Cast functions load images through that session's project. The table is registered
 * as a runtime class with a static getDeclaration, and also as the Away3D API table. The API
 * table's accessors return the template's shape or one field by index, making Utils for the
 * session that asks.
 */
#include "lua/api/away3d/LuaAway3D.hpp"

#include <string>

#include "kit/display/BitmapData.hpp"
#include "kit/utils/ByteArray.hpp"
#include "kit3d/textures/Textures.hpp"
#include "kit3d/utils/Cast.hpp"
#include "lua/ApiTables.hpp"
#include "lua/LuaSession.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/api/away3d/Away3DRows.hpp"
#include "lua/resources/LuaView3D.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/Bytes.hpp"

namespace kestrin::lua {

namespace {

// The record at `path` (namespaces made on the way), and the entry's key.
rt::Ref<rt::Anon> parentOf(rt::Anon& root, std::string_view path, std::string* key) {
    // Walks each dotted segment but the last, reusing the record already under that name or making
    // one. Rows with a shared prefix therefore meet in one record: "Core.Pick.RaycastPicker"
    // returns root.Core.Pick with key "RaycastPicker".
    rt::Ref<rt::Anon> node(&root);
    size_t start = 0;
    for (size_t dot = path.find('.'); dot != std::string_view::npos; start = dot + 1, dot = path.find('.', start)) {
        const rt::String name(path.substr(start, dot - start));
        rt::Ref<rt::Anon> next = node->get(name.view()).ref<rt::Anon>();
        if (!next) {
            next = api::record();
            node->set(name, rt::Dynamic(next));
        }
        node = next;
    }
    *key = std::string(path.substr(start));
    return node;
}

void put(rt::Anon& root, std::string_view path, const rt::Dynamic& value) {
    std::string key;
    // A later put to the same path overwrites the earlier value.
    parentOf(root, path, &key)->set(rt::String(key), value);
}

rt::Ref<rt::Function> constructorOf(const away3dapi::ConstructorRow& row, rt::Class* cls) {
    // The row is captured by reference, which holds because the row table is static. Only as many
    // arguments as the row has positions are read, so extra script arguments are ignored.
    return api::function(row.arity(), [&row, cls](const api::Params& p) {
        std::vector<rt::Dynamic> values;
        values.reserve(row.positions.size());
        size_t i = 0;
        for (const away3dapi::Position& position : row.positions)
            values.push_back(away3dapi::convert(position, p.value(i++)));
        // Every position yields a value, so the kit constructor always receives the row's full
        // argument count.
        return cls->construct(rt::Args(values.data(), values.size()));
    });
}

// The statics of a kit class as a record of constants.
rt::Ref<rt::Anon> constantsOf(rt::Class* cls, const rt::Ref<rt::Anon>& into = api::record()) {
    // Only static fields with a getter are copied, and their values are read now, so later changes
    // don't show. Passing `into` adds the constants to an existing record.
    for (const rt::Member* m : cls->statics())
        if (m->kind == rt::Member::Kind::Field && m->get) into->set(m->name, m->get(*m, nullptr));
    return into;
}

// String: a packaged file of the session's project; ByteArray or Bytes: image bytes; any other
// value goes to the kit as it is.
rt::Dynamic imageSource(const rt::Dynamic& project, const rt::Dynamic& value) {
    if (value.isString()) {
        const rt::Dynamic path = value;
        // The path is passed to the project's getBytes, and the result is decoded as a ByteArray.
        rt::Dynamic bytes = rt::callFunction(rt::getField(project, rt::String("getBytes")), rt::Args(&path, 1));
        return rt::Dynamic(nme::BitmapData::loadFromByteArray(bytes.as<nme::ByteArray>(), nullptr));
    }
    if (auto* array = value.as<nme::ByteArray>())
        return rt::Dynamic(nme::BitmapData::loadFromByteArray(array, nullptr));
    if (auto* bytes = value.as<rt::Bytes>()) {
        // Bytes are wrapped in a ByteArray first, since loadFromByteArray takes only a ByteArray.
        auto array = nme::ByteArray::fromBytes(rt::Ref<rt::Bytes>(bytes));
        return rt::Dynamic(nme::BitmapData::loadFromByteArray(array.get(), nullptr));
    }
    return value;
}

}  // namespace

namespace {

constexpr std::string_view kOwnField = "Utils";

// Everything but Utils, whose casts read the session's project, alike for every session; Utils
// is held in its place by a null.
rt::Ref<rt::Anon> buildSharedFields() {
    auto root = api::record();
    for (const away3dapi::ConstructorRow& row : away3dapi::constructorRows()) {
        rt::Class* cls = rt::Class::resolve(away3dapi::kitClassName(row.path));
        // A row whose class doesn't resolve aborts the whole build, so every row path must map to
        // a kit class.
        if (!cls) api::fail(rt::String("No class for ") + row.path);
        put(*root, row.path, rt::Dynamic(api::binding(api::classObject(cls), constructorOf(row, cls))));
    }
    // View3D is bound apart from the rows: its constructor takes no arguments and makes a
    // LuaView3D, not the kit class.
    put(*root, "Containers.View3D",
        rt::Dynamic(api::binding(api::classObject(LuaView3D::staticClass()), api::function(0, [](const api::Params&) {
                                     return rt::Dynamic(LuaView3D::create());
                                 }))));
    // Adds Object3DEvent's static constants onto the binding its row already put there, so this
    // must run after the row loop; the entry is then both constructor and constant holder.
    constantsOf(rt::Class::resolve("away3d.events.Object3DEvent"),
                root->get("Events").ref<rt::Anon>()->get("Object3DEvent").ref<rt::Anon>());
    // Bound to the class object only, with no constructor function.
    put(*root, "Tools.Helpers.ParticleGeometryHelper",
        rt::Dynamic(
            api::binding(api::classObject(away3dapi::kitClassName("Tools.Helpers.ParticleGeometryHelper").c_str()))));
    // The null gives Utils a slot in the shared shape; sharedTable then marks that slot as the
    // session's own.
    root->set(rt::String(kOwnField), rt::Dynamic());
    for (const char* path : away3dapi::classValuePaths())
        put(*root, path, api::classObject(away3dapi::kitClassName(path).c_str()));
    for (const char* path : away3dapi::constantTablePaths())
        put(*root, path, rt::Dynamic(constantsOf(rt::Class::resolve(away3dapi::kitClassName(path)))));
    return root;
}

const api::TableTemplate& sharedTable() {
    // Built once, on first use; every later session reuses the same shared values.
    static const api::TableTemplate table([](api::TableTemplate& t) {
        const rt::Ref<rt::Anon> fields = buildSharedFields();
        for (const auto& [name, value] : fields->fields()) {
            // Only Utils is own; every other top-level name is shared.
            if (name.view() == kOwnField) t.own(name);
            else t.shared(name, value);
        }
    });
    return table;
}

rt::Ref<rt::Anon> utilsOf(const rt::Dynamic& luaProject) {
    auto cast = api::binding(api::classObject(::away3d::Cast::staticClass()));
    cast->set(
        "bitmapData",
        api::function(1, "(data: Dynamic): nme.display.BitmapData", [luaProject](const api::Params& p) -> rt::Dynamic {
            // A nil argument gives nil without reading the project.
            if (p.isNil(0)) return rt::Dynamic();
            return rt::Dynamic(::away3d::Cast::bitmapData(imageSource(luaProject, p.value(0))));
        }));
    cast->set("bitmapTexture",
              api::function(1, "(data: Dynamic): away3d.textures.BitmapTexture",
                            [luaProject](const api::Params& p) -> rt::Dynamic {
                                if (p.isNil(0)) return rt::Dynamic();
                                return rt::Dynamic(::away3d::Cast::bitmapTexture(imageSource(luaProject, p.value(0))));
                            }));
    return rt::makeAnon({{"Cast", rt::Dynamic(cast)}});
}

// The session's own Utils, made when read.
rt::Dynamic utilsField(const rt::Dynamic& luaProject) {
    return api::lazy([luaProject] { return utilsOf(luaProject); });
}

}  // namespace

// The maker ignores the field name, since Utils is the only own field.
rt::Ref<rt::Anon> LuaAway3D::getDeclaration(const rt::Dynamic& luaProject) {
    // The kit's part is shared.
    return sharedTable().make([&](std::string_view) { return utilsField(luaProject); });
}

RT_REGISTER(LuaAway3D, "LuaAway3D",
            [](rt::ClassBuilder<LuaAway3D>& b) { b.staticMethod<&LuaAway3D::getDeclaration>("getDeclaration"); });

namespace {
[[maybe_unused]] const bool registered =
    (registerApiTable(
         "Away3D",
         [](LuaManager&, LuaSession& session) { return rt::Dynamic(LuaAway3D::getDeclaration(session.luaProject)); },
         ApiTableFields{[](LuaSession&) -> const rt::Ref<rt::AnonShape>& { return sharedTable().shape(); },
                        [](LuaManager&, LuaSession& session, size_t index) {
                            // Uses the same Utils maker as getDeclaration, so reading the field by
                            // index also gives the session its own Utils.
                            return sharedTable().field(
                                index, [&](std::string_view) { return utilsField(session.luaProject); });
                        }}),
     true);
}  // namespace

}  // namespace kestrin::lua
