#include "runview/RunView.hpp"

#include "kit/app/Lib.hpp"
#include "kit/app/MainLoop.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/Event.hpp"
#include "lua/ApiTables.hpp"
#include "net/WebServer.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

namespace kestrin::runview {

namespace {

rt::Ref<nme::Stage> stage() { return lua::LuaManager::realStage(); }

rt::Dynamic messageText(const rt::Dynamic& message) {
    if (message.isNull()) return rt::Dynamic(rt::String("nil"));
    return message.isString() ? message : rt::Dynamic(rt::toString(message));
}

int asInt(const rt::Dynamic& v) { return v.isNull() ? 0 : v.asInt(); }

constexpr double kServerEndWaitSeconds = 2;

rt::Object* shownConsole(const RunView& view) {
    const auto& shown = RunView::consoleAttachment().shown;
    return shown ? shown(view) : nullptr;
}

// The console's fields as a run view that shows none reads them.
rt::Dynamic idleConsoleField(const rt::String& name) {
    static const rt::Ref<rt::Anon> idle = rt::makeAnon({{"consoleLogSize", rt::Dynamic(0)},
                                                        {"consoleLogMaxSize", rt::Dynamic(1000000)},
                                                        {"visibleMessaegIndex", rt::Dynamic(-1)},
                                                        {"consoleWidth", rt::Dynamic(0.0)},
                                                        {"consoleHeight", rt::Dynamic(0.0)}});
    if (name == "messages") return rt::Dynamic(rt::make<rt::Array>());
    return idle->get(name.view());
}

// A field of the shown console, named on the run view; writing one needs a console.
void addConsoleField(rt::ClassBuilder<RunView>& b, const char* name) {
    rt::Member m;
    m.name = rt::String(name);
    m.kind = rt::Member::Kind::Property;
    m.get = [](const rt::Member& mm, rt::Object* self) -> rt::Dynamic {
        rt::Object* console = shownConsole(*static_cast<RunView*>(self));
        return console ? console->getField(mm.name, true) : idleConsoleField(mm.name);
    };
    m.set = [](const rt::Member& mm, rt::Object* self, const rt::Dynamic& value) {
        rt::Object* console = shownConsole(*static_cast<RunView*>(self));
        if (!console) rt::throwError(rt::String("RunView.") + mm.name + ": no console is shown");
        console->setField(mm.name, value, true);
    };
    b.target()->addMember(std::move(m));
}

void callConsole(const RunView& view, const char* method, rt::Args args) {
    if (rt::Object* console = shownConsole(view)) rt::callFunction(console->getField(rt::String(method), true), args);
}

}  // namespace

RunView::RunView(const rt::Dynamic& onReady) : onReady(onReady) {}

void RunView::switchToRunMode(bool withConsole) {
    console = withConsole;
    net::WebServer::stopAll();
    luaManager = rt::make<lua::LuaManager>();
    luaSprite = rt::make<lua::LuaStage>();
    if (auto s = stage()) {
        s->addChild(luaSprite);
        s->set_color(kBackgroundColor);
    }
    if (console) attachConsole();
}

RunView::ConsoleAttachment& RunView::consoleAttachment() {
    static ConsoleAttachment attachment;
    return attachment;
}

void RunView::attachConsole() {
    const ConsoleAttachment& attachment = consoleAttachment();
    if (!attachment.build) return;  // no console in this build: output goes to the queue alone
    consoleSprite = rt::make<nme::Sprite>();
    if (auto s = stage()) s->addChild(consoleSprite);
    attachment.build(*this);
}

void RunView::detachConsole() {
    if (!consoleSprite) return;
    if (const ConsoleAttachment& attachment = consoleAttachment(); attachment.tearDown) attachment.tearDown(*this);
    consoleSprite->removeAllEvents(true, rt::Dynamic());
    if (auto parent = consoleSprite->get_parent()) parent->removeChild(consoleSprite);
    consoleSprite = nullptr;
}

// With a console, output from any thread is queued as {message, type} records for the
// console to take on the main thread.
rt::Dynamic RunView::consolePrintFunction() const {
    rt::Ref<rt::Deque> logger = luaManager ? luaManager->logger : nullptr;
    return rt::Dynamic(rt::makeFunction(2, [logger](rt::Args args) -> rt::Dynamic {
        if (!logger) return rt::Dynamic();
        const rt::Dynamic& type = rt::arg(args, 1);
        logger->add(rt::Dynamic(rt::makeAnon(
            {{"message", messageText(rt::arg(args, 0))}, {"type", rt::Dynamic(type.isNull() ? 0 : type.asInt())}})));
        return rt::Dynamic();
    }));
}

// Without a console both levels go to the trace function, one line each.
rt::Dynamic RunView::printFunction() const {
    return rt::Dynamic(rt::makeFunction(2, [](rt::Args args) -> rt::Dynamic {
        static const rt::PosInfos position{"RunView", 394, "RunView", "runLua"};
        rt::trace(messageText(rt::arg(args, 0)), &position);
        return rt::Dynamic();
    }));
}

void RunView::runLua(const rt::String& script, const rt::String& path) {
    if (!luaManager) return;
    luaManager->currentStage = luaSprite;
    rt::WeakRef<RunView> weak(this);
    rt::Dynamic exit(rt::makeFunction(2, [weak](rt::Args args) -> rt::Dynamic {
        if (auto self = weak.lock()) self->luaExit(asInt(rt::arg(args, 0)), asInt(rt::arg(args, 1)) != 0);
        return rt::Dynamic();
    }));
    auto session =
        luaManager->makeLuaInstance(lua::LuaManager::luaSessions(), path, true, rt::Dynamic(),
                                    console ? consolePrintFunction() : printFunction(), exit, lua::makeProjectTable());
    if (session) luaManager->runLuaInstance(script, session);
}

void RunView::luaExit(int code, bool restart) {
    // A function of the run's session may be called on a script thread (sent there by message):
    // the run ends on the main thread, which owns the stage it restores and draws.
    rt::Ref<RunView> self(this);
    if (!rt::MainThread::isMainThread()) {
        // The main thread may be blocked in the run's own script, which the end then stops.
        lua::LuaManager::postEndOfRun([self, code, restart] { self->luaExit(code, restart); });
        return;
    }
    if (!luaSprite) return;
    luaSprite->dispatchEvent(rt::make<nme::Event>(rt::String("deactivate"), false, false));
    clearRunMode(code, restart, console);
}

void RunView::clearRunMode(int code, bool restart, bool withConsole) {
    rt::Ref<RunView> self(this);
    if (rt::MainThread::postUnlessMainThread(
            [self, code, restart, withConsole] { self->clearRunMode(code, restart, withConsole); }))
        return;
    if (!luaSprite) return;
    // The teardown takes frames; a headless frame budget that runs out during it keeps the code,
    // and the snapshot shows the stage as the run left it.
    if (!restart) {
        nme::Lib::chooseExitStatus(code);
        if (nme::MainLoop* loop = nme::MainLoop::current()) loop->keepSnapshot();
    }
    if (auto s = stage()) {
        s->set_color(kBackgroundColor);
        s->set_frameRate(60);
        s->quality = rt::String("best");
    }
    // The teardown's frames show a headless run's stage to nobody: once no script thread is left
    // to wait for, they follow each other without the frame period between them.
    nme::MainLoop::setHurry([] { return lua::LuaManager::totalThreads == 0; });
    luaManager->dispose(rt::Dynamic(rt::makeFunction(0, [self, code, restart, withConsole](rt::Args) -> rt::Dynamic {
        self->completeRun(code, restart, withConsole);
        return rt::Dynamic();
    })));
}

void RunView::drawConsole() { callConsole(*this, "drawConsole", rt::Args()); }

void RunView::scrollConsoleLog(double dy) {
    const rt::Dynamic args[] = {rt::Dynamic(dy)};
    callConsole(*this, "scrollConsoleLog", rt::Args(args));
}

void RunView::completeRun(int code, bool restart, bool withConsole) {
    nme::MainLoop::setHurry(nullptr);
    // A page cut short by the end answers before the process goes: its server ends on its own
    // threads, which a fast teardown would otherwise outrun.
    net::WebServer::waitAllEnded(kServerEndWaitSeconds);
    if (auto s = stage()) {
        s->removeAllEvents(true, rt::Dynamic());
        detachConsole();
        if (luaSprite && luaSprite->parentLink() == s.get()) s->removeChild(luaSprite);
        s->set_focus(nullptr);
    }
    luaSprite = nullptr;
    if (onReady.isNull()) return;
    const rt::Dynamic args[] = {rt::Dynamic(code), rt::Dynamic(restart), rt::Dynamic(withConsole)};
    rt::callFunction(onReady, rt::Args(args));
}

RT_REGISTER(RunView, "RunView", [](rt::ClassBuilder<RunView>& b) {
    b.field<&RunView::luaSprite>("luaSprite")
        .field<&RunView::console>("console")
        .field<&RunView::consoleSprite>("consoleSprite")
        .field<&RunView::luaManager>("luaManager")
        .field<&RunView::onReady>("onReady")
        .method<&RunView::switchToRunMode>("switchToRunMode")
        .method<&RunView::runLua>("runLua")
        .method<&RunView::luaExit>("luaExit")
        .method<&RunView::clearRunMode>("clearRunMode")
        .method<&RunView::drawConsole>("drawConsole")
        .method<&RunView::scrollConsoleLog>("scrollConsoleLog(dy)");
    for (const char* name : {"btnSwitchToEdit", "btnClearLog", "txtCounter", "consoleLogSprite", "consoleLogSize",
                             "consoleLogMaxSize", "messages", "visibleMessaegIndex", "consoleWidth", "consoleHeight"})
        addConsoleField(b, name);
});

}  // namespace kestrin::runview
