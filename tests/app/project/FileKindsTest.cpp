/*
 * Checks three ProjectHelper lookups: from an extension and MIME type to an editor kind, from an
 * extension to a script content type, and from an extension to a MIME type through the
 * mimeMappings table. It also checks how scripts see the editor kind through reflection. Each test
 * walks a table of cases, where nullptr becomes a null rt::String through s().
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "app/project/MimeTable.hpp"
#include "app/project/ProjectHelper.hpp"
#include "runtime/core/Class.hpp"

using kestrin::project::EditorType;
using kestrin::project::ProjectHelper;
using rt::String;

namespace {

// Maps nullptr to a null String rather than an empty one, so the cases can cover both.
String s(const char* text) { return text ? String(text) : String(); }

TEST(FileKinds, EditorTypePrecedence) {
    const struct {
        const char* ext;
        const char* mime;
        EditorType type;
    } cases[] = {
        {"lua", "text/xml", EditorType::LUA_SCRIPT},
        {"txt", "text/javascript", EditorType::JAVA_SCRIPT},
        {"xml", "text/plain", EditorType::TEXT},
        {"js", "application/json", EditorType::JAVA_SCRIPT},
        {"txt", nullptr, EditorType::TEXT},
        {"svg", nullptr, EditorType::XML},
        {nullptr, "image/svg+xml", EditorType::XML},
        {"LUA", nullptr, EditorType::UNKNOWN},
        {nullptr, nullptr, EditorType::UNKNOWN},
        {"txt", "text/plain; charset=utf-8", EditorType::TEXT},
        {"bin", "text/plain; charset=utf-8", EditorType::UNKNOWN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectHelper::getEditorType(s(c.ext), s(c.mime)), c.type) << (c.ext ? c.ext : "null");
}

TEST(FileKinds, EditorTypeIsAnEnumerationForScripts) {
    rt::Class* helper = rt::Class::resolve("ProjectHelper");
    ASSERT_NE(helper, nullptr);
    // Arguments are "js" and a null MIME type, passed the way a script would call the static
    // method.
    const rt::Dynamic args[] = {rt::Dynamic("js"), rt::Dynamic()};
    rt::Dynamic v = rt::callMethod(rt::Dynamic(helper), String("getEditorType"), rt::Args(args, 2));
    // Through reflection the result is an EnumValue rather than a plain number: JAVA_SCRIPT at
    // index 1, equal to the EditorType class's static field of that name.
    auto* e = v.as<rt::EnumValue>();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name(), "JAVA_SCRIPT");
    EXPECT_EQ(e->index(), 1);
    EXPECT_TRUE(rt::equals(v, rt::getField(rt::Dynamic(rt::Class::resolve("EditorType")), String("JAVA_SCRIPT"))));
}

TEST(FileKinds, ScriptContentTypes) {
    const struct {
        const char* ext;
        const char* type;
    } cases[] = {
        {"xml", "text/xml"},
        {"shtm", "text/html"},
        {"xhtml", "application/xhtml+xml"},
        {"svg", "image/svg+xml"},
        {"js", "application/javascript"},
        {"lua", "text/plain"},
        {"HTML", "text/plain"},
        {nullptr, "text/plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectHelper::getScriptContentTypeByExtension(s(c.ext)), c.type);
}

TEST(FileKinds, MimeTypes) {
    const struct {
        const char* ext;
        const char* type;
    } cases[] = {
        {"png", "image/png"},
        {".png", "image/png"},
        {"js", "application/x-javascript"},
        {"AAC", "audio/aac"},
        {"aac", "application/octet-stream"},
        {"svg", "application/octet-stream"},
        {"", "application/octet-stream"},
        {"photo.png", "application/octet-stream"},
        {"dll.config", "text/xml"},
        {nullptr, "application/octet-stream"},
        {"filters", "Application/xml"},
        {"psc1", "application/PowerShell"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectHelper::getMimeType(s(c.ext)), c.type) << (c.ext ? c.ext : "null");
}

TEST(FileKinds, MimeKeysAreDistinctAndDotted) {
    // Every table key must start with '.', and no two keys may be equal when case is ignored. The
    // second loop requires that the listed extensions stay out of the table, so they fall back to
    // the default type.
    std::set<std::string> lowered;
    for (const auto& m : kestrin::project::mimeMappings()) {
        EXPECT_EQ(m.key[0], '.');
        std::string k = m.key;
        // The char is cast to unsigned char first because passing a negative char to std::tolower
        // is undefined behaviour.
        for (char& ch : k) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_TRUE(lowered.insert(k).second) << m.key;
    }
    for (const char* absent : {".svg", ".ogg", ".webm", ".webp", ".woff", ".sql"}) EXPECT_EQ(lowered.count(absent), 0u);
}

}  // namespace
