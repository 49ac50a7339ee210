#pragma once
// The run view's output console: a translucent panel over the lower part of the stage that lists
// the run's printed output and errors, one text field per message, newest at the bottom, with an
// exit and a clear button in its header. It can be dragged, its list scrolls by wheel or drag,
// and it keeps mouse input that falls on it from the script's stage listeners. Messages arrive
// as LogMessage records in the session manager's logger, from any thread, and are taken out at
// most one per frame.
#include <functional>

#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/text/TextField.hpp"
#include "kit/text/TextFormat.hpp"
#include "runtime/thread/Deque.hpp"
#include "ui/button/Button.hpp"

namespace kestrin::runview {

class RunView;

class Console : public rt::Object {
    RT_CLASS(Console)
public:
    static constexpr int kMessageLimit = 2000;
    static inline const char* const kTruncatedNotice = "\n... LOG MESSAGE TO LONG AND TRUNCATED TO 2000 CHARACTERS ...";

    // onExit: the exit button's way to end the run (code 0, no restart).
    Console(rt::Ref<nme::Stage> stage, rt::Ref<rt::Deque> logger, std::function<void()> onExit);

    // Builds the panel into `panel`, which is already on the stage above the stage proxy;
    // lastWidth and lastHeight are the stage size that the run mode found.
    void build(rt::Ref<nme::Sprite> panel, int lastWidth, int lastHeight);
    // Takes the panel apart: buttons destroyed, listeners and children removed, messages emptied.
    void destroy();

    void drawConsole();
    void scrollConsoleLog(double dy);
    // One step of the message pump ("enterFrame").
    void pumpMessage();
    // The layout step; `fromEvent` is false for the call at the end of building.
    void layout(bool fromEvent);
    void clearLog();

    // The text a message shows and the log size after it: long messages are cut, and the message
    // that passes maxSize is cut to reach it exactly, with a notice. Nothing when the log is full.
    struct Shown {
        rt::String text;
        int logSize;
    };
    static std::optional<Shown> messageText(const rt::String& message, int logSize, int maxSize);

    double mm(double millimetres) const;

    rt::Ref<nme::Sprite> consoleSprite;
    rt::Ref<ui::Button> btnSwitchToEdit;
    rt::Ref<ui::Button> btnClearLog;
    rt::Ref<nme::TextField> txtCounter;
    rt::Ref<nme::Sprite> consoleLogSprite;
    int consoleLogSize = 0;
    int consoleLogMaxSize = 1000000;
    rt::Ref<rt::Array> messages = rt::make<rt::Array>();
    int visibleMessaegIndex = -1;
    double consoleWidth = 0;
    double consoleHeight = 0;

private:
    nme::TextField* message(int i) const;
    double areaHeight() const { return consoleHeight - mm(9) - mm(3); }
    bool inMessageArea(double stageX, double stageY) const;
    bool onPanel(double stageX, double stageY) const;
    void addMessage(const rt::String& text, bool error);
    void layoutFromBottom();
    void emptyMessages();
    rt::Ref<ui::Button> makeButton(double x, const char* icon);
    void listenOnStage();
    void onStage(const char* type, std::function<void(nme::Event&)> handler);

    rt::Ref<nme::Stage> stage_;
    rt::Ref<rt::Deque> logger_;
    std::function<void()> onExit_;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool moving_ = false, scrolling_ = false;
    double lastX_ = 0, lastY_ = 0;
    rt::Ref<nme::TextFormat> normalFormat_, errorFormat_;
    rt::Ref<rt::Function> exitHandler_;
    std::vector<std::pair<rt::String, rt::Ref<rt::Function>>> stageListeners_;
};

// The console the run view shows, while it shows one (the run view's console attachment makes it).
Console* consoleOf(const RunView& view);

}  // namespace kestrin::runview
