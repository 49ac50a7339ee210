/*
 * Keeps clipboard data as named formats in one store under a mutex, with the text format also
 * mirrored to the desktop clipboard through SDL while its video part runs. Writes go to the store
 * first and then, for text, to the desktop; text reads ask the desktop and use the store only when
 * no video part runs. generalClipboard hands out one shared instance, though scripts may construct
 * their own.
 */
#include "kit/desktop/Clipboard.hpp"

#include "kit/sdl/SdlLibrary.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

const char* const Clipboard::kText = "air:text";

rt::Ref<Clipboard> Clipboard::generalClipboard() {
    // Made on first use; C++ initialises a function-local static once even when several threads
    // call at the same time.
    static rt::Ref<Clipboard> c = rt::make<Clipboard>();
    return c;
}

void Clipboard::clear() {
    {
        std::lock_guard<std::mutex> g(lock_);
        // The whole store is replaced rather than emptied format by format.
        store_ = rt::make<rt::Anon>();
    }
    if (const sdl::Calls* desktop = sdl::video()) desktop->setClipboardText("");
}

void Clipboard::clearData(const rt::String& format) {
    {
        std::lock_guard<std::mutex> g(lock_);
        store_->remove(format.view());
    }
    if (format != kText) return;
    if (const sdl::Calls* desktop = sdl::video()) desktop->setClipboardText("");
}

rt::Dynamic Clipboard::getData(const rt::String& format) const {
    const sdl::Calls* desktop = format == kText ? sdl::video() : nullptr;
    if (desktop) {
        // The desktop's clipboard is the truth: another program may have replaced our text.
        char* text = desktop->getClipboardText();
        rt::String s(text ? text : "");
        desktop->free(text);
        // Empty desktop text reads as null: after setData(kText, "") while SDL runs,
        // hasFormat(kText) is false.
        return s.empty() ? rt::Dynamic() : rt::Dynamic(s);
    }
    std::lock_guard<std::mutex> g(lock_);
    return store_->get(format.view());
}

bool Clipboard::setData(const rt::String& format, const rt::Dynamic& data) {
    // A null format is refused with false; any other name is stored, known or not.
    if (format.isNull()) return false;
    {
        std::lock_guard<std::mutex> g(lock_);
        store_->set(format, data);
    }
    if (format != kText) return true;
    // Non-string data goes to the desktop as its string form, while the store keeps the original
    // value.
    if (const sdl::Calls* desktop = sdl::video()) desktop->setClipboardText(rt::toString(data).c_str());
    return true;
}

bool Clipboard::hasFormat(const rt::String& format) const { return !getData(format).isNull(); }

rt::Ref<rt::Array> Clipboard::get_formats() const {
    auto out = rt::make<rt::Array>();
    std::lock_guard<std::mutex> g(lock_);
    // Only stored formats are listed; text another program put on the desktop clipboard does not
    // appear here.
    for (const auto& [name, value] : store_->fields()) out->push(rt::Dynamic(name));
    return out;
}

RT_REGISTER(Clipboard, "nme.desktop.Clipboard", [](rt::ClassBuilder<Clipboard>& b) {
    // One for the process, its formats under its lock.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.constructor([](rt::Args) -> rt::Dynamic { return rt::Dynamic(rt::make<Clipboard>()); })
        .method<&Clipboard::clear>("clear")
        .method<&Clipboard::clearData>("clearData(format)")
        .method<&Clipboard::getData>("getData(format)")
        .method<&Clipboard::setData>("setData(format, data)")
        .method<&Clipboard::hasFormat>("hasFormat(format)")
        .property<&Clipboard::get_formats>("formats")
        .property<&Clipboard::get_text, &Clipboard::set_text>("text")
        .staticProperty<&Clipboard::generalClipboard>("generalClipboard");
});

}  // namespace nme
