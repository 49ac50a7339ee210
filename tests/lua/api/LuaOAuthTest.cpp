// Lib.OAuth: constructors with converted arguments, authorisation addresses and nonces.
#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "lua/api/LuaOAuth.hpp"

namespace {

TEST(LuaOAuthTest, BuildsObjectsAndAddresses) {
    // Lib holds only the OAuth declaration, so every name below is reached through it.
    apitest::LibVm vm(rt::makeAnon({{"OAuth", kestrin::lua::LuaOAuth::getDeclaration()}}));
    // The global O stays in the VM, so the later chunks run by expectResults can use it.
    vm.run("O = Lib.OAuth");
    // The cases show OAuth1 putting the token in unencoded while OAuth2 percent-encodes values but
    // not extra keys, nil arguments becoming "null", and non-text values such as 5 or false given
    // as text. Each nonce has 32 hex digits, and expires is truncated, 3.7 giving 3. An argument
    // of another kind becomes nil instead of failing: an OAuth2 token for OAuth1.connect, the text
    // 'V2' for a version and a refresh token for a consumer.
    apitest::expectResults(
        vm,
        {
            {"O.OAuth1.buildAuthUrl('a/auth', 't+1 x')", "a/auth?oauth_token=t+1 x"},
            {"O.OAuth1.buildAuthUrl(nil, nil)", "null?oauth_token=null"},
            {"O.OAuth2.buildAuthUrl('a/auth', 'id 1', {redirectUri = 'cb/x?y=1', state = 's'}, nil)",
             "a/auth?response_type=code&client_id=id%201&redirect_uri=cb%2Fx%3Fy%3D1&state=s"},
            // An address with a query of its own goes on with "&", one already ending in "?" or "&" as it is.
            {"O.OAuth2.buildAuthUrl('a?q=1', 'c')", "a?q=1&response_type=code&client_id=c"},
            {"O.OAuth2.buildAuthUrl('a?', 'c')", "a?response_type=code&client_id=c"},
            {"O.OAuth2.buildAuthUrl('a?q=1&', 'c')", "a?q=1&response_type=code&client_id=c"},
            {"O.OAuth1.buildAuthUrl('a?q=1', 't')", "a?q=1&oauth_token=t"},
            {"O.OAuth1.buildAuthUrl('a?', 't')", "a?oauth_token=t"},
            {"O.OAuth2.buildAuthUrl('a', 'c', nil, {prompt = 'select account'})",
             "a?response_type=code&client_id=c&prompt=select%20account"},
            {"O.OAuth2.buildAuthUrl('a', 'c', nil, {['k k'] = 1})", "a?response_type=code&client_id=c&k k=1"},
            {"O.OAuth2.buildAuthUrl('a', 'c', {scope = 5, state = false})",
             "a?response_type=code&client_id=c&scope=5&state=false"},
            {"O.OAuth2.buildAuthUrl('a', nil):find('client_id=null', 1, true) ~= nil", "true"},
            {"#O.OAuth2.nonce()", "32"},
            {"O.OAuth2.nonce():match('^[0-9a-f]+$') ~= nil", "true"},
            {"O.OAuth2.nonce() ~= O.OAuth2.nonce()", "true"},
            {"O.Tokens.OAuth2AccessToken.new('t').expires", "0"},
            {"O.Tokens.OAuth2AccessToken.new('t', 3.7).expires", "3"},
            {"O.Tokens.RequestToken.new('t', 's').secret", "s"},
            {"O.Tokens.RefreshToken.new('r').token", "r"},
            {"O.Consumer.new('k', 's').key", "k"},
            {"O.OAuth1.connect(O.Consumer.new('k', 's'), O.Tokens.OAuth2AccessToken.new('t', 1)).accessToken == nil",
             "true"},
            {"O.OAuth1.connect(O.Consumer.new('k', 's'), O.Tokens.OAuth1AccessToken.new('t', 'z')).accessToken.secret",
             "z"},
            {"O.OAuth1.connect(nil, nil).version == O.OAuthVersion._.V1", "true"},
            {"O.OAuth2.connect(nil, nil, O.Tokens.RefreshToken.new('r')).refreshToken.token", "r"},
            {"O.Client.new(O.OAuthVersion._.V2, O.Consumer.new('k', 's')).version == O.OAuthVersion._.V2", "true"},
            {"O.Client.new('V2', O.Tokens.RefreshToken.new('r')).version == nil", "true"},
            {"O.Client.new('V2', O.Tokens.RefreshToken.new('r')).consumer == nil", "true"},
            {"O.Client.new(nil, nil).accessToken == nil", "true"},
        });
    // The first error's text is streamed only when there is one, so the message never indexes an
    // empty list.
    EXPECT_TRUE(vm.errors().empty()) << (vm.errors().empty() ? "" : vm.errors()[0]);
}

}  // namespace
