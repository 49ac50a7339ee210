/*
 * Implements the session test fixture. At static initialisation it registers Sys, Reflect and Tool
 * API tables for sessions, and it supplies the lock-guarded Log, the read-counting Project table
 * and SessionTest. Each SessionTest makes a fresh stage the real stage and creates a manager. make
 * and run build sessions that log through the Log and read files through the Project. The
 * destructor clears the shared Tool fields and pumps enterFrame events until the manager's dispose
 * callback fires.
 */
#include "SessionFixture.hpp"

#include "kit/events/Event.hpp"
#include "lua/ApiTables.hpp"
#include "runtime/core/Error.hpp"

namespace sessiontest {

namespace {

// toolLock guards toolFields, which tests write and the Tool builder reads, possibly on a
// session's thread.
std::mutex toolLock;
rt::Ref<rt::Anon> toolFields;

rt::Dynamic fn(int arity, rt::NativeFn body) { return rt::Dynamic(rt::makeFunction(arity, std::move(body))); }

// Sys.trace and Reflect.callMethodSafe as the bootstrap uses them; Tool carries test fields.
const bool standIns = [] {
    using namespace kestrin::lua;
    // trace keeps only a weak reference, so a trace after the session is gone returns null and
    // does not keep the session alive. It passes the message to the session's logLua at level 0,
    // which is what Log::at(0) reads.
    registerApiTable("Sys", [](LuaManager&, LuaSession& session) {
        rt::WeakRef<LuaSession> weak(&session);
        return rt::Dynamic(rt::makeAnon({{"trace", fn(1, [weak](rt::Args a) {
                                              auto s = weak.lock();
                                              if (!s || s->logLua.isNull()) return rt::Dynamic();
                                              const rt::Dynamic args[] = {rt::arg(a, 0), rt::Dynamic(0)};
                                              return rt::callFunction(s->logLua, rt::Args(args));
                                          })}}));
    });
    registerApiTable("Reflect", [](LuaManager&, LuaSession&) {
        // Arguments are (object, name, argsArray, onError). It calls the named method with the
        // array's items, or with none when the third argument is not an array. Any exception is
        // described and passed to onError, and onError's result is returned.
        return rt::Dynamic(rt::makeAnon({{"callMethodSafe", fn(4, [](rt::Args a) -> rt::Dynamic {
                                              try {
                                                  rt::Dynamic f = rt::getField(rt::arg(a, 0), rt::arg(a, 1).asString());
                                                  auto* list = rt::arg(a, 2).as<rt::Array>();
                                                  return rt::callFunction(f,
                                                                          list ? rt::Args(list->items()) : rt::Args());
                                              } catch (...) {
                                                  const rt::Dynamic message(rt::describeCurrentException());
                                                  return rt::callFunction(rt::arg(a, 3), rt::Args(&message, 1));
                                              }
                                          })}}));
    });
    // Each build copies the fields under the lock, so a later setToolFields does not change a
    // table that was already built.
    registerApiTable("Tool", [](LuaManager&, LuaSession&) {
        std::lock_guard<std::mutex> g(toolLock);
        auto copy = rt::make<rt::Anon>();
        if (toolFields)
            for (auto [name, value] : toolFields->fields()) copy->set(name, value);
        return rt::Dynamic(copy);
    });
    // The flag exists only so that the lambda runs at static initialisation.
    return true;
}();

}  // namespace

// Taking LuaManager's lock keeps the count from being read while the page worker is changing the
// list.
size_t webSessionsLeft() {
    std::lock_guard<rt::Mutex> held(LuaManager::lock());
    return LuaManager::luaWebSessions()->length();
}

void setToolFields(rt::Ref<rt::Anon> fields) {
    std::lock_guard<std::mutex> g(toolLock);
    toolFields = std::move(fields);
}

// The returned function takes (message, level) and captures this, so it must not outlive the Log.
// Appends happen under the lock because sessions may log from other threads.
rt::Dynamic Log::function() {
    return fn(2, [this](rt::Args a) {
        std::lock_guard<std::mutex> g(lock_);
        entries_.emplace_back(rt::toString(rt::arg(a, 0)).str(), rt::arg(a, 1).asInt());
        return rt::Dynamic();
    });
}

std::vector<std::pair<std::string, int>> Log::entries() const {
    std::lock_guard<std::mutex> g(lock_);
    return entries_;
}

// Filters a copy taken by entries(), so no lock is held while filtering; entries keep their
// logging order.
std::vector<std::string> Log::at(int level) const {
    std::vector<std::string> out;
    for (auto& [text, l] : entries())
        if (l == level) out.push_back(text);
    return out;
}

// getText counts every request, including requests for paths with no file, and answers an empty
// string for those.
rt::Dynamic Project::table() {
    return rt::Dynamic(rt::makeAnon({{"getText", fn(1, [this](rt::Args a) -> rt::Dynamic {
                                          std::string path = rt::toString(rt::arg(a, 0)).str();
                                          std::lock_guard<std::mutex> g(lock_);
                                          ++reads_[path];
                                          auto it = files.find(path);
                                          return rt::Dynamic(rt::String(it == files.end() ? "" : it->second));
                                      })}}));
}

int Project::reads(const std::string& path) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = reads_.find(path);
    return it == reads_.end() ? 0 : it->second;
}

// The stage is made the real stage first, so it is already in place when the manager is created.
SessionTest::SessionTest() : stage(rt::make<nme::Stage>()) {
    LuaManager::setRealStage(stage);
    manager = rt::make<LuaManager>();
}

// Tool fields are cleared so the next test starts without them. dispose calls its callback on a
// later frame, so up to 1000 enterFrame events are sent until done is set. The real stage is
// cleared only after that.
SessionTest::~SessionTest() {
    setToolFields(nullptr);
    bool done = false;
    manager->dispose(fn(0, [&done](rt::Args) {
        done = true;
        return rt::Dynamic();
    }));
    frames(1000, [&] { return done; });
    EXPECT_TRUE(done) << "dispose ends within the frames";
    LuaManager::setRealStage(nullptr);
}

// Each call registers the session in the shared luaSessions list with the same log function and a
// fresh project table over the same files map.
rt::Ref<LuaSession> SessionTest::make(const std::string& name) {
    return manager->makeLuaInstance(LuaManager::luaSessions(), rt::String(name), true, rt::Dynamic(), log.function(),
                                    rt::Dynamic(), project.table());
}

rt::Ref<LuaSession> SessionTest::run(const std::string& script, const std::string& name) {
    auto session = make(name);
    manager->runLuaInstance(rt::String(script), session);
    return session;
}

// done is checked before each frame, so a condition that is already met sends no frame. A null
// done sends all count frames.
void SessionTest::frames(int count, const std::function<bool()>& done) {
    for (int i = 0; i < count && !(done && done()); ++i)
        stage->dispatchEvent(rt::make<nme::Event>(rt::String("enterFrame")));
}

}  // namespace sessiontest
