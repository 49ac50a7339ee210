// Lib.Str: byte-based string functions, as scripts call them.
#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "lua/api/LuaReflect.hpp"
#include "lua/api/LuaStringTools.hpp"

namespace lua = kestrin::lua;

namespace {

// Every case runs in one VM and is checked in one place.
TEST(LuaStringToolsTest, FunctionsFollowTheByteRules) {
    // The VM gets only Str, plus Reflect for the callMethod case at the end.
    apitest::LibVm vm(
        rt::makeAnon({{"Str", lua::LuaStringTools::getDeclaration()}, {"Reflect", lua::LuaReflect::getDeclaration()}}));
    // S is a short name for Lib.Str. J joins an array with '|' and adds '#' and its length, so
    // empty elements and empty arrays stay visible. For example split('', ',') gives one empty
    // element, "#1", and split('', '') gives none, "#0".
    vm.run("S = Lib.Str; function J(a) if a == nil then return 'nil' end return table.concat(a, '|') .. '#' .. #a end");
    // Lengths and indices count bytes and start at zero: the two-byte escape has length 2, and
    // charCodeAt(..., 0) is its first byte, 195. A nil separator splits into whole UTF-8 sequences
    // of 1, 3, 1 and 4 bytes, and a cut-off sequence stays one 2-byte piece. parseInt reads
    // decimal up to the first non-digit, so '1e3' is 1, and it wraps at 32 bits: 4294967297 = 2^32
    // + 1 gives 1. fromCharCode(-1) is byte 255 (-1 + 256), while 256 and -257 give nil. substring
    // swaps a reversed pair (4, 1 gives 'ell') and treats a negative start as 0.
    apitest::expectResults(
        vm, {
                {"S.length('\\195\\169')", "2"},
                {"S.length(nil)", "0"},
                {"J(S.split('\\195\\169', ''))", "\xC3\xA9#1"},
                {"S.charCodeAt('\\195\\169', 0)", "195"},
                {"S.charAt('abc', 3) == ''", "true"},
                {"S.charAt('abc', 1)", "b"},
                {"S.charCodeAt('abc', -1) == nil", "true"},
                {"S.indexOf('abc', '')", "0"},
                {"S.indexOf('abc', '', 3)", "3"},
                {"S.indexOf('abc', '', 4)", "-1"},
                {"S.indexOf(nil, '')", "-1"},
                {"S.indexOf('abcabc', 'c', -5)", "2"},
                {"S.lastIndexOf('abcabc', 'bc')", "4"},
                {"S.lastIndexOf('abcabc', 'bc', 3)", "1"},
                {"S.lastIndexOf('abc', 'abcd')", "-1"},
                {"S.lastIndexOf('abc', 'a', -1)", "-1"},
                {"S.substr('hello', 1, 3)", "ell"},
                {"S.substr('hello', -3)", "llo"},
                {"S.substr('hello', 0, -1)", "hell"},
                {"S.substr('hello', 1, -1) == ''", "true"},
                {"S.substr('hello', 9) == ''", "true"},
                {"S.substr('hello', -9, 2)", "he"},
                {"S.substring('hello', 4, 1)", "ell"},
                {"S.substring('hello', -2)", "hello"},
                {"S.substring('hello', 2, 99)", "llo"},
                {"J(S.split('', ','))", "#1"},
                {"J(S.split('a,,b', ','))", "a||b#3"},
                {"J(S.split(',a', ','))", "|a#2"},
                {"J(S.split('XXX', 'XX'))", "|X#2"},
                {"J(S.split('', ''))", "#0"},
                {"J(S.split('a\\226\\130\\172b\\240\\159\\152\\128', nil))", "a|\xE2\x82\xAC|b|\xF0\x9F\x98\x80#4"},
                {"#S.split('\\240\\159', '')[1]", "2"},
                {"S.toUpperCase('ab\\195\\169Z')", "AB\xC3\xA9Z"},
                {"S.toLowerCase('AbC')", "abc"},
                {"S.toLowerCase(nil) == ''", "true"},
                {"S.fromCharCode(65)", "A"},
                {"S.fromCharCode(256) == nil", "true"},
                {"S.fromCharCode(-1) == '\\255'", "true"},
                {"S.fromCharCode(-257) == nil", "true"},
                {"S.fromCharCode(0) == '\\0'", "true"},
                {"S.parseInt('42px')", "42"},
                {"S.parseInt(' -7')", "-7"},
                {"S.parseInt('0x1F')", "31"},
                {"S.parseInt('abc') == nil", "true"},
                {"S.parseInt('0xzz')", "0"},
                {"S.parseInt('') == nil", "true"},
                {"S.parseInt(nil) == nil", "true"},
                {"S.parseInt('4294967297')", "1"},
                // hex only right at the start; the decimal reading stops at the x
                {"S.parseInt(' 0x5')", "0"},
                {"S.parseInt('-0x10')", "0"},
                {"S.parseInt('+12')", "12"},
                {"S.parseInt('\\t\\n 9')", "9"},
                {"S.parseInt('-') == nil", "true"},
                {"S.parseInt('1e3')", "1"},
                {"S.parseFloat('3.5kg')", "3.5"},
                {"S.parseFloat('1e3')", "1000"},
                {"S.parseFloat('x') == nil", "true"},
                {"S.parseFloat('') == nil", "true"},
                {"S.parseFloat('nan') == nil", "true"},
                {"S.parseFloat('inf') == math.huge", "true"},
                {"S.string(nil)", "null"},
                {"S.string(false)", "false"},
                {"S.string(2.5)", "2.5"},
                {"S.join({'a', 'b'}, '-')", "a-b"},
                {"S.join({1, 2}, nil)", "12"},
                {"S.join({}, ',') == ''", "true"},
                {"S.join('x', ',') == ''", "true"},
                {"S.parseUrl('http://u:p@h.example:81/a/b?q=1#f').host", "h.example"},
                {"Lib.Reflect.callMethod(S._, 'trim', {'  x '})", "x"},
            });
    // The first error, if any, is printed with the failure.
    EXPECT_TRUE(vm.errors().empty()) << (vm.errors().empty() ? "" : vm.errors()[0]);
}

}  // namespace
