#pragma once
// nme.desktop.Clipboard: text on the desktop's clipboard through SDL while its video part
// runs; otherwise (headless, before the window) a clipboard inside this process. Other formats
// are kept inside the process.
#include <mutex>

#include "runtime/core/Containers.hpp"

namespace nme {

class Clipboard : public rt::Object {
    RT_CLASS(Clipboard)
public:
    Clipboard() = default;
    static rt::Ref<Clipboard> generalClipboard();

    void clear();
    void clearData(const rt::String& format);
    rt::Dynamic getData(const rt::String& format) const;
    bool setData(const rt::String& format, const rt::Dynamic& data);
    bool hasFormat(const rt::String& format) const;
    rt::Ref<rt::Array> get_formats() const;

    rt::String get_text() const { return rt::toString(getData(kText)); }
    void set_text(const rt::String& text) { setData(kText, rt::Dynamic(text)); }

    static const char* const kText;

private:
    mutable std::mutex lock_;  // leaf lock over the stored formats
    rt::Ref<rt::Anon> store_ = rt::make<rt::Anon>();
};

}  // namespace nme
