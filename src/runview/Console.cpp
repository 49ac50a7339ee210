/*
 * Implements the console panel. `build` creates the header buttons, the counter and the log
 * sprite, and wires the listeners. From then on each frame's `pumpMessage` takes at most one
 * logger record, `messageText` cuts its text to the per-message and whole-log limits, and
 * `addMessage` turns it into a text field appended to `messages`. Placement is shared by
 * `layoutFromBottom`, which runs when a message arrives, and `scrollConsoleLog`, which runs on
 * wheel, drag and layout; both keep `visibleMessaegIndex` at the topmost laid-out message, and it
 * is -1 while the list is empty. Stage listeners are recorded in `stageListeners_` so that
 * `destroy` removes exactly those.
 */
#include "runview/Console.hpp"

#include "app/Env.hpp"
#include "app/project/ProjectHelper.hpp"
#include "kit/app/Assets.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/events/FocusEvent.hpp"
#include "kit/events/MouseEvent.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/StaticValue.hpp"
#include "runtime/core/Trace.hpp"

namespace kestrin::runview {

namespace {

rt::String replaceCrLf(const rt::String& text) {
    std::string s(text.view());
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a carriage return directly followed by a line feed is dropped: "a\r\nb" becomes
        // "a\nb", while a lone "\r" is kept.
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
        out += s[i];
    }
    return rt::String(out);
}

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t sequenceLength(std::string_view s, size_t i) {
    unsigned char c = (unsigned char)s[i];
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4,
    // and a continuation byte or 11111xxx gives 0; for example, 0xC3 >> 5 is 6, so 2.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if (((unsigned char)s[i + k] >> 6) != 2) return 0;
    return n;
}

// Scripts may print any bytes; what is not UTF-8 shows as U+FFFD so it can be counted and cut.
rt::String validUtf8(const rt::String& text) {
    std::string_view s = text.view();
    std::string out;
    bool changed = false;
    for (size_t i = 0; i < s.size();) {
        size_t n = sequenceLength(s, i);
        // Each bad byte gets its own U+FFFD and the scan resumes at the next byte, so a cut-off
        // "E2 82" at the end becomes two replacement characters.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            changed = true;
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return changed ? rt::String(out) : text;
}

rt::Ref<nme::TextFormat> textFormat(int color) {
    auto f = rt::make<nme::TextFormat>();
    f->font = rt::Dynamic(rt::staticValue(Env::defaultSystemFontName));
    f->size = rt::Dynamic(Env::defaultSystemFontSize);
    f->color = rt::Dynamic(color);
    return f;
}

// The player's own icons are read from the asset list when listed there, else from beside the
// player; one that is neither gives no text and the kit's missing-asset trace.
rt::String iconText(const char* id) {
    rt::String name(id);
    if (!nme::Assets::exists(name)) {
        rt::String text = project::ProjectHelper::readAsset(name);
        if (!text.isNull()) return text;
    }
    return nme::Assets::getText(name);
}

void stop(nme::Event& e) { e.stopImmediatePropagation(); }

}  // namespace

Console::Console(rt::Ref<nme::Stage> stage, rt::Ref<rt::Deque> logger, std::function<void()> onExit)
    : stage_(std::move(stage)), logger_(std::move(logger)), onExit_(std::move(onExit)) {}

double Console::mm(double millimetres) const { return Env::mmToPixels(millimetres); }

std::optional<Console::Shown> Console::messageText(const rt::String& message, int logSize, int maxSize) {
    // A null message, or a log already past maxSize, gives nothing. A log exactly at maxSize still
    // passes: a 5-character message then makes logSize maxSize + 5 and is cut to 0 characters plus
    // the notice. That returned size blocks every later message until clearLog resets it.
    if (message.isNull() || logSize > maxSize) return std::nullopt;
    // A character takes at most four bytes, so past this many bytes the message is cut at its
    // 2000th character whatever follows: the rest is never read (a 50 MB message costs nothing).
    constexpr size_t kBytesRead = size_t(4 * (kMessageLimit + 1) + 4);
    // The cut keeps 4 * 2001 + 4 = 8008 bytes. A character split by it becomes U+FFFD in
    // validUtf8, but at least 2002 whole characters come before it, so the 2000-character cut
    // below removes it.
    const rt::String head = message.length() > kBytesRead ? message.substr(0, kBytesRead) : message;
    rt::String text = validUtf8(replaceCrLf(head));
    // These lengths count characters, not bytes. The notice is added before the length is taken,
    // so its characters count toward the log size too.
    if (Env::uLength(text) > kMessageLimit) text = Env::uSubstr(text, 0, kMessageLimit) + rt::String(kTruncatedNotice);
    const int length = Env::uLength(text);
    logSize += length;
    // For example, with logSize 999990, maxSize 1000000 and a 30-character text, logSize becomes
    // 1000020. The text keeps its first 10 characters, exactly filling the log before the notice.
    if (logSize > maxSize)
        text = Env::uSubstr(text, 0, length - (logSize - maxSize)) + rt::String(" ...") +
               rt::String("\nMAXIMUM LOG SIZE EXCEEDED. (" + std::to_string(maxSize) +
                          " CHARACTERS). CLEAR LOG TO CONTINUE ...");
    return Shown{text, logSize};
}

nme::TextField* Console::message(int i) const { return messages->get(i).as<nme::TextField>(); }

bool Console::inMessageArea(double x, double y) const {
    const double left = consoleSprite->get_x(), top = consoleSprite->get_y();
    // The message area is the band between the 9 mm header and the 3 mm footer that drawConsole
    // paints, which is where the log sprite sits.
    return x >= left && x <= left + consoleWidth && y >= top + mm(9) && y <= top + consoleHeight - mm(3);
}

bool Console::onPanel(double x, double y) const {
    const double left = consoleSprite->get_x(), top = consoleSprite->get_y();
    return x >= left && x <= left + consoleWidth && y >= top && y <= top + consoleHeight;
}

rt::Ref<ui::Button> Console::makeButton(double x, const char* icon) {
    auto b = rt::make<ui::Button>(rt::Dynamic());
    b->set_x(x);
    b->set_y(mm(1));
    b->set_borderThick(0);
    b->set_width(mm(7));
    b->set_height(mm(7));
    // A face that cannot be built leaves the button without one; the console still works.
    try {
        b->set_svg(iconText(icon));
    } catch (const rt::Thrown& e) {
        rt::trace(rt::Dynamic(rt::String("Console icon " + std::string(icon) + ": ") + rt::toString(e.value())));
    }
    // Presses, releases and wheel turns on a button stop here. Moves pass on only while a drag or
    // scroll is under way, so the stage's move handler keeps working when the pointer crosses a
    // button.
    for (const char* type : {"mouseDown", "mouseUp"}) nme::listen(*b, rt::String(type), stop);
    nme::listen(*b, rt::String("mouseMove"), [this](nme::Event& e) {
        if (!moving_ && !scrolling_) stop(e);
    });
    nme::listen(*b, rt::String("mouseWheel"), stop);
    return b;
}

void Console::onStage(const char* type, std::function<void(nme::Event&)> handler) {
    // Each stage listener is kept with its type so that destroy can remove it from the stage by
    // the same function object.
    stageListeners_.emplace_back(rt::String(type), nme::listen(*stage_, rt::String(type), std::move(handler)));
}

void Console::listenOnStage() {
    onStage("mouseDown", [this](nme::Event& ev) {
        auto& e = static_cast<nme::MouseEvent&>(ev);
        // A drag starts only when the press targets the panel sprite itself, not a button. The
        // message fields and the counter have mouseEnabled off, so presses over them target the
        // panel too; inside the message area such a press becomes a scroll.
        moving_ = e.target.get() == consoleSprite.get();
        if (moving_ && inMessageArea(e.stageX, e.stageY)) {
            moving_ = false;
            scrolling_ = true;
        }
        if (moving_ || scrolling_) stop(e);
        lastX_ = e.stageX;
        lastY_ = e.stageY;
    });
    onStage("mouseUp", [this](nme::Event& e) {
        if (!moving_ && !scrolling_) return;
        (moving_ ? moving_ : scrolling_) = false;
        stop(e);
    });
    onStage("mouseMove", [this](nme::Event& ev) {
        auto& e = static_cast<nme::MouseEvent&>(ev);
        // Moves over the panel are stopped even with no button held, so the script does not see
        // the pointer passing over it.
        if (onPanel(e.stageX, e.stageY)) stop(e);
        if (!e.buttonDown || (!moving_ && !scrolling_)) return;
        const double dx = e.stageX - lastX_, dy = e.stageY - lastY_;
        if (moving_) {
            consoleSprite->set_x(consoleSprite->get_x() + dx);
            consoleSprite->set_y(consoleSprite->get_y() + dy);
        } else {
            scrollConsoleLog(dy);
        }
        lastX_ = e.stageX;
        lastY_ = e.stageY;
    });
    onStage("mouseFocusChange", [this](nme::Event& ev) {
        auto* related = static_cast<nme::FocusEvent&>(ev).relatedObject.get();
        if (related &&
            (related == consoleSprite.get() || related == btnSwitchToEdit.get() || related == btnClearLog.get()))
            stop(ev);
    });
}

void Console::build(rt::Ref<nme::Sprite> panel, int lastWidth, int lastHeight) {
    lastWidth_ = lastWidth;
    lastHeight_ = lastHeight;
    consoleSprite = std::move(panel);
    nme::listen(*consoleSprite, rt::String("mouseWheel"), [this](nme::Event& ev) {
        auto& e = static_cast<nme::MouseEvent&>(ev);
        // Each wheel step scrolls 7 px, so a delta of 3 moves the list 21 px toward older
        // messages. The event is stopped over the header and footer as well.
        if (inMessageArea(e.stageX, e.stageY)) scrollConsoleLog(double(e.delta * 7));
        stop(e);
    });
    moving_ = scrolling_ = false;
    lastX_ = lastY_ = 0;
    listenOnStage();
    normalFormat_ = textFormat(0x000000);
    errorFormat_ = textFormat(0xFF0000);
    nme::listen(*consoleSprite, rt::String("enterFrame"), [this](nme::Event&) { pumpMessage(); });
    onStage("resize", [this](nme::Event&) { layout(true); });

    btnSwitchToEdit = makeButton(mm(1), "assets/icons/exit.svg");
    // The exit button reacts to its first click only.
    exitHandler_ = nme::listen(*btnSwitchToEdit, rt::String("click"), [this](nme::Event&) {
        btnSwitchToEdit->removeEventListener(rt::String("click"), rt::Dynamic(exitHandler_));
        if (onExit_) onExit_();
    });
    consoleSprite->addChild(btnSwitchToEdit);

    // The clear button sits 1 mm to the right of the exit button: 1 mm + 7 mm + 1 mm, so 9 mm from
    // the panel's left edge.
    btnClearLog = makeButton(mm(1) + btnSwitchToEdit->get_x() + btnSwitchToEdit->get_width(), "assets/icons/clear.svg");
    btnClearLog->set_alpha(0.5);
    nme::listen(*btnClearLog, rt::String("click"), [this](nme::Event&) { clearLog(); });
    consoleSprite->addChild(btnClearLog);

    txtCounter = rt::make<nme::TextField>();
    txtCounter->set_autoSize(rt::String("left"));
    txtCounter->set_wordWrap(false);
    txtCounter->set_defaultTextFormat(normalFormat_);
    txtCounter->set_y(mm(1));
    txtCounter->mouseEnabled = false;
    txtCounter->set_visible(false);
    txtCounter->set_text(rt::String("0"));
    consoleSprite->addChild(txtCounter);

    consoleLogSprite = rt::make<nme::Sprite>();
    consoleLogSprite->set_y(mm(9));
    consoleSprite->addChild(consoleLogSprite);
    layout(false);
}

void Console::layout(bool fromEvent) {
    const int w = stage_->get_stageWidth(), h = stage_->get_stageHeight();
    if (fromEvent && w == lastWidth_ && h == lastHeight_) return;
    lastWidth_ = w;
    lastHeight_ = h;
    // For a 1000 x 600 stage, the panel lands at x 100 and y 400, 800 wide and max(120, header +
    // footer + 7 mm) tall. The message area therefore keeps at least 7 mm.
    consoleSprite->set_y(h - h / 3.0);
    consoleSprite->set_x(w / 10.0);
    consoleWidth = w - w / 5.0;
    consoleHeight = std::max(h / 5.0, mm(7) + (mm(9) + mm(3)));
    consoleLogSprite->set_scrollRect(rt::make<nme::Rectangle>(0, 0, consoleWidth, areaHeight()));
    drawConsole();
    txtCounter->set_x(consoleWidth - txtCounter->get_textWidth() - mm(2));
    scrollConsoleLog(0);
}

void Console::drawConsole() {
    auto g = consoleSprite->get_graphics();
    g->clear();
    // Thickness 0 and alpha 0 give the three fills no visible outline. The 2 px black border is
    // drawn last, so it lies over them.
    const rt::Dynamic hidden[] = {rt::Dynamic(0), rt::Dynamic(0x000000), rt::Dynamic(0)};
    g->lineStyle(rt::Args(hidden));
    g->beginFill(0xDEDEDE, 0.8);
    g->drawRect(0, 0, consoleWidth, mm(9));
    g->endFill();
    g->beginFill(0xDEDEDE, 0.8);
    g->drawRect(0, consoleHeight - mm(3), consoleWidth, mm(3));
    g->endFill();
    g->beginFill(0xFFFFFF, 0.7);
    g->drawRect(0, mm(9), consoleWidth, areaHeight());
    g->endFill();
    const rt::Dynamic border[] = {rt::Dynamic(2), rt::Dynamic(0x000000), rt::Dynamic(1)};
    g->lineStyle(rt::Args(border));
    g->drawRect(0, 0, consoleWidth, consoleHeight);
    g->endFill();
}

void Console::pumpMessage() {
    // No record is taken while the list is being dragged, so the list does not shift under the
    // pointer; records wait in the logger meanwhile.
    if (scrolling_ || !logger_) return;
    rt::Dynamic record = logger_->pop(false);
    auto* fields = record.as<rt::Anon>();
    if (!fields) return;
    const rt::Dynamic m = fields->get("message");
    if (m.isNull()) return;
    auto shown = messageText(m.isString() ? m.asString() : rt::toString(m), consoleLogSize, consoleLogMaxSize);
    // With the log full, the record is still consumed but discarded, and consoleLogSize keeps its
    // value.
    if (!shown) return;
    consoleLogSize = shown->logSize;
    const rt::Dynamic type = fields->get("type");
    addMessage(shown->text, !type.isNull() && type.asInt() == 1);
}

void Console::addMessage(const rt::String& text, bool error) {
    auto tf = rt::make<nme::TextField>();
    tf->set_autoSize(rt::String("left"));
    tf->set_defaultTextFormat(error ? errorFormat_ : normalFormat_);
    tf->set_selectable(false);
    tf->set_border(false);
    tf->set_wordWrap(true);
    tf->set_multiline(true);
    tf->set_width(consoleWidth);
    tf->mouseEnabled = false;
    tf->set_height(areaHeight());
    tf->set_text(text);
    messages->push(rt::Dynamic(tf));
    txtCounter->set_text(rt::String(std::to_string(messages->length())));
    txtCounter->set_x(consoleWidth - txtCounter->get_textWidth() - mm(2));
    if (messages->length() == 1) {
        tf->set_y(0);
        visibleMessaegIndex = 0;
        btnClearLog->set_alpha(1);
        consoleLogSprite->addChild(tf);
        txtCounter->set_visible(true);
        return;
    }
    layoutFromBottom();
}

// Newest at the bottom; when everything fits with room to spare, stacked from the top instead.
void Console::layoutFromBottom() {
    while (consoleLogSprite->get_numChildren() > 0) consoleLogSprite->removeChildAt(0);
    double bottom = areaHeight();
    for (int i = int(messages->length()) - 1; i >= 0; --i) {
        auto* m = message(i);
        const double th = m->get_textHeight();
        m->set_y(bottom - th - 2);
        // The first message that lies wholly above the area is not attached. The topmost index
        // then points at the message below it, and older messages stay off.
        if (m->get_y() < 0 && m->get_y() + th + 2 < 0) {
            visibleMessaegIndex = i + 1;
            return;
        }
        visibleMessaegIndex = i;
        consoleLogSprite->addChild(rt::Ref<nme::DisplayObject>(m));
        bottom = m->get_y();
        // Example: when the oldest message still ends below the top edge, heights 20 and 30
        // re-place the messages from the top at y 0 and 22.
        if (bottom > 0 && i == 0) {
            double y = 0;
            for (size_t k = 0; k < messages->length(); ++k) {
                message(int(k))->set_y(y);
                y += message(int(k))->get_textHeight() + 2;
            }
            return;
        }
    }
}

void Console::scrollConsoleLog(double dy) {
    const int n = int(messages->length());
    if (visibleMessaegIndex < 0 || n == 0) return;
    // With the oldest message shown, the list cannot move below the top edge: at y -5, a scroll of
    // 20 is cut to 5, leaving it at 0.
    if (visibleMessaegIndex == 0 && message(0)->get_y() + dy > 0) dy = -message(0)->get_y();
    const int k = visibleMessaegIndex;
    // From the topmost shown message down, each one is re-placed 2 px under the previous one after
    // the shift. Resetting the width first lets a resize rewrap the text before its height is
    // read.
    double y = message(k)->get_y() + dy;
    const double bottom = areaHeight();
    for (int i = k; i < n; ++i) {
        rt::Ref<nme::TextField> m(message(i));
        m->set_width(consoleWidth);
        const double th = m->get_textHeight();
        if (!m->parentLink()) {
            // A detached message is attached only if it would start above the area's bottom; the
            // first one that would not ends the walk.
            if (y >= bottom) break;
            m->set_y(y);
            y = m->get_y() + th + 2;
            consoleLogSprite->addChild(m);
            continue;
        }
        m->set_y(y);
        y = m->get_y() + th + 2;
        // A message at least partly inside the area, counting its 2 px gap, stays attached unless
        // its top has moved below the bottom edge.
        if (m->get_y() >= 0 || y >= 0) {
            if (m->get_y() > bottom) m->parentLink()->removeChild(m);
        } else if (i == n - 1) {
            m->set_y(-2 - th);  // the newest stays parked just above the top edge
        } else {
            // A message wholly above the top edge is detached, and the topmost index moves past
            // it.
            m->parentLink()->removeChild(m);
            visibleMessaegIndex = i + 1;
        }
    }
    // Fill the room above the topmost message shown.
    const int top = visibleMessaegIndex;
    // A downward scroll can leave room above the topmost message. Older messages are then attached
    // upward, 2 px apart, until one reaches the top edge or the oldest is placed.
    if (top > 0 && message(top)->get_y() > 0) {
        // For a top message at y 10 and an older message 20 high, the older one lands at 10 - 20 -
        // 2 = -12.
        y = message(top)->get_y() - message(top - 1)->get_textHeight();
        for (int j = top - 1; j >= 0; --j) {
            rt::Ref<nme::TextField> m(message(j));
            m->set_width(consoleWidth);
            m->set_y(y - 2);
            if (!m->parentLink()) consoleLogSprite->addChild(m);
            visibleMessaegIndex = j;
            if (j == 0 || m->get_y() <= 0) break;
            y = m->get_y() - message(j - 1)->get_textHeight();
        }
    }
}

void Console::emptyMessages() {
    while (messages->length() > 0) {
        rt::Ref<nme::TextField> m(message(int(messages->length()) - 1));
        messages->items().pop_back();
        if (!m) continue;
        if (auto* p = m->parentLink()) p->removeChild(m);
        m->set_text(rt::String());
        m->removeAllEvents(true, rt::Dynamic());
    }
}

void Console::clearLog() {
    emptyMessages();
    // The value -1 marks an empty list, so scrollConsoleLog does nothing until the next first
    // message sets it to 0.
    visibleMessaegIndex = -1;
    consoleLogSize = 0;
    btnClearLog->set_alpha(0.5);
    txtCounter->set_text(rt::String("0"));
    txtCounter->set_visible(false);
}

void Console::destroy() {
    // Before build, or after an earlier destroy, there is no panel and the call returns at once.
    if (!consoleSprite) return;
    btnSwitchToEdit->destroy();
    btnClearLog->destroy();
    consoleSprite->removeAllEvents(true, rt::Dynamic());
    // Stage listeners are removed by the function objects recorded in onStage, since
    // removeAllEvents above covers only the panel.
    for (auto& [type, fn] : stageListeners_) stage_->removeEventListener(type, rt::Dynamic(fn));
    stageListeners_.clear();
    if (consoleSprite->parentLink()) consoleSprite->parentLink()->removeChild(consoleSprite);
    for (rt::Ref<nme::DisplayObject> child :
         {rt::Ref<nme::DisplayObject>(btnSwitchToEdit), rt::Ref<nme::DisplayObject>(btnClearLog),
          rt::Ref<nme::DisplayObject>(consoleLogSprite), rt::Ref<nme::DisplayObject>(txtCounter)})
        if (child && child->parentLink() == consoleSprite.get()) consoleSprite->removeChild(child);
    emptyMessages();
    visibleMessaegIndex = -1;
    consoleLogSize = 0;
    consoleLogSprite = nullptr;
    txtCounter = nullptr;
    btnClearLog = nullptr;
    btnSwitchToEdit = nullptr;
    consoleSprite = nullptr;
    exitHandler_ = nullptr;
}

RT_REGISTER(Console, "RunViewConsole", [](rt::ClassBuilder<Console>& b) {
    // Fields are registered under these exact names, spelling included. RunView reads and writes
    // its same-named console properties through getField and setField with them.
    b.field<&Console::consoleSprite>("consoleSprite")
        .field<&Console::btnSwitchToEdit>("btnSwitchToEdit")
        .field<&Console::btnClearLog>("btnClearLog")
        .field<&Console::txtCounter>("txtCounter")
        .field<&Console::consoleLogSprite>("consoleLogSprite")
        .field<&Console::consoleLogSize>("consoleLogSize")
        .field<&Console::consoleLogMaxSize>("consoleLogMaxSize")
        .field<&Console::messages>("messages")
        .field<&Console::visibleMessaegIndex>("visibleMessaegIndex")
        .field<&Console::consoleWidth>("consoleWidth")
        .field<&Console::consoleHeight>("consoleHeight")
        .method<&Console::drawConsole>("drawConsole")
        .method<&Console::scrollConsoleLog>("scrollConsoleLog");
});

}  // namespace kestrin::runview
