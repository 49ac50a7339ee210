// The run view's console attachment: a run mode with console gets a Console in the run view's
// panel, taken apart again when the run ends.
#include <map>

#include "runview/Console.hpp"
#include "runview/RunView.hpp"

namespace kestrin::runview {

namespace {

std::map<const RunView*, rt::Ref<Console>>& shown() {
    static std::map<const RunView*, rt::Ref<Console>> consoles;
    return consoles;
}

void buildConsole(RunView& view) {
    auto stage = lua::LuaManager::realStage();
    if (!stage || !view.luaManager) return;
    rt::WeakRef<RunView> weak(&view);
    auto console = rt::make<Console>(stage, view.luaManager->logger, [weak] {
        if (auto v = weak.lock()) v->luaExit(0, false);
    });
    console->build(view.consoleSprite, stage->get_stageWidth(), stage->get_stageHeight());
    shown()[&view] = console;
}

void tearDownConsole(RunView& view) {
    auto it = shown().find(&view);
    if (it == shown().end()) return;
    rt::Ref<Console> console = it->second;
    shown().erase(it);
    console->destroy();
}

const bool attached = [] {
    RunView::consoleAttachment() = {buildConsole, tearDownConsole,
                                    [](const RunView& view) -> rt::Object* { return consoleOf(view); }};
    return true;
}();

}  // namespace

Console* consoleOf(const RunView& view) {
    (void)attached;
    auto it = shown().find(&view);
    return it == shown().end() ? nullptr : it->second.get();
}

}  // namespace kestrin::runview
