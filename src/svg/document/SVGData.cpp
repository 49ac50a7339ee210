// Construction, parse with its entities, reSize and the script bridge of a document.
#include "svg/document/SVGData.hpp"

#include "lua/LuaJIT.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/regex/EReg.hpp"
#include "svg/PatternMatch.hpp"
#include "svg/TextNumbers.hpp"
#include "svg/document/StandaloneSize.hpp"
#include "svg/element/ForeignObject.hpp"

namespace kestrin::svg {

rt::String SVGData::IMAGE_READY_EVENT = "IMAGE_READY_EVENT";
rt::String SVGData::CUSTOM_IMAGE_LOADER_EVENT = "CUSTOM_IMAGE_LOADER_EVENT";
rt::String SVGData::CUSTOM_SCRIPT_LOADER_EVENT = "CUSTOM_SCRIPT_LOADER_EVENT";

namespace {

using Fields = std::initializer_list<std::pair<rt::String, rt::Dynamic>>;

// Only ASCII capitals change; other bytes pass through as they are.
std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Written as !(a == b), so a NaN size differs from every size, NaN included.
bool differs(double a, double b) { return !(a == b); }

}  // namespace

// A slot shared by every document; while it holds no function, the constructor makes no focus
// manager.
std::function<rt::Ref<rt::Object>(SVGData&)>& SVGData::focusManagerMaker() {
    static std::function<rt::Ref<rt::Object>(SVGData&)> maker;
    return maker;
}

SVGData::SVGData(rt::Ref<rt::StringMap> params, bool convertCubics, rt::Ref<LuaJIT> lua)
    : mImages(rt::make<rt::StringMap>()),
      mImagesNeedToLoad(rt::make<rt::Array>()),
      symbols(rt::make<rt::StringMap>()),
      mEntities(rt::make<rt::StringMap>()),
      mPatternsSVG(rt::make<rt::StringMap>()),
      mLua(std::move(lua)),
      mDOMChanged(rt::make<rt::Array>()) {
    mConvertCubics = convertCubics;
    mPathParser = rt::make<PathParser>();
    mAttrReader = rt::make<AttributeReader>(*this, std::move(params));
    mConfig = &Config::getInstance();
    // The listeners hold the document only weakly, so they keep it from nothing; once it is gone,
    // lock yields null and the event is dropped.
    rt::WeakRef<SVGData> self(this);
    listeners_->onChange = rt::makeFunction(1, [self](rt::Args a) {
        auto doc = self.lock();
        if (auto* e = rt::lenientArg<SVGEvent*>(a, 0); doc && e) doc->attributChanged(*e);
        return rt::Dynamic();
    });
    listeners_->onAdded = rt::makeFunction(1, [self](rt::Args a) {
        auto doc = self.lock();
        if (auto* e = rt::lenientArg<SVGEvent*>(a, 0); doc && e) doc->childAdded(*e);
        return rt::Dynamic();
    });
    // The focus manager links back weakly: it takes no reference to the document.
    if (auto& maker = focusManagerMaker()) mFocusManager = maker(*this);
}

SVGData::~SVGData() = default;

// Pre-increment, so the first id is "1", written without a point.
rt::String SVGData::nextREFID() { return numberText(++mREFIDCounter); }

rt::Ref<SVGWindow> SVGData::makeWindow() {
    // Returns null for any node that is not a foreignObject or whose element is not a
    // ForeignObject.
    auto sprite = rt::makeFunction(1, [](rt::Args a) -> rt::Dynamic {
        auto* node = rt::lenientArg<DOMElement*>(a, 0);
        if (!node || node->type != ElementType::elmForeignObject) return {};
        auto* fo = dynamic_cast<element::ForeignObject*>(node->element.get());
        return fo ? rt::Dynamic(rt::Ref<nme::Sprite>(&fo->get_sprite())) : rt::Dynamic();
    });
    // The sizes are copied at creation; a later parse with a new size writes them again through
    // set.
    return rt::make<SVGWindow>(Fields{
        {"getForeignObjectSprite", rt::Dynamic(sprite)},
        {"document", rt::Dynamic(mDocument)},
        {"outerHeight", rt::Dynamic(mOwnerHeight)},
        {"outerWidth", rt::Dynamic(mOwnerWidth)},
        {"innerHeight", rt::Dynamic(mOwnerHeight)},
        {"innerWidth", rt::Dynamic(mOwnerWidth)},
    });
}

void SVGData::readEntities(const rt::Xml& docType) {
    std::string s = docType.get_nodeValue().str();
    // The first '[' and the last ']' bound the internal subset; with either missing or out of
    // order, no entity is read.
    size_t open = s.find('['), close = s.rfind(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return;
    rt::String inner = trimmed(rt::String(s.substr(open + 1, close - open - 1)));
    static const rt::Ref<rt::EReg> declaration = rt::make<rt::EReg>("<!ENTITY\\s+(\\S+)\\s+\"([^\"]*)\"\\s*>", "");
    // Each match moves the scan past that declaration. Only double-quoted values are taken, so
    // <!ENTITY a "x"> maps a to x.
    while (matchesWithinLimits(*declaration, inner)) {
        mEntities->set(trimmed(declaration->matched(1)), rt::Dynamic(trimmed(declaration->matched(2))));
        inner = declaration->matchedRight();
    }
}

void SVGData::rescanXML(rt::Xml& top) {
    // Called for its error alone; its result is not used.
    top.firstChild();  // the XML tree's own node-type error for anything but a container
    // An explicit stack: documents may nest deeper than the call stack reaches.
    std::vector<rt::Ref<rt::Xml>> pending{rt::Ref<rt::Xml>(&top)};
    while (!pending.empty()) {
        rt::Ref<rt::Xml> xml = pending.back();
        pending.pop_back();
        size_t i = 0;
        while (i < xml->children().size()) {
            rt::Ref<rt::Xml> child = xml->children()[i++];
            if (child->kind() == rt::Xml::Element) {
                pending.push_back(child);
                continue;
            }
            if (child->kind() != rt::Xml::PCData) continue;
            std::string text = trimmed(child->get_nodeValue()).str();
            // Only a text node whose trimmed text is exactly one reference, such as "&a;", is
            // replaced; "&a; b" stays as it is.
            if (text.size() < 2 || text.front() != '&' || text.back() != ';') continue;
            rt::String name(text.substr(1, text.size() - 2));
            if (!mEntities->exists(name)) continue;
            auto value = rt::Xml::parse(rt::toString(mEntities->get(name)));
            std::vector<rt::Ref<rt::Xml>> inserted(value->children().begin(), value->children().end());
            // Steps back to the removed child's slot. With the child at index 2, i goes from 3 to
            // 2, two nodes go in at 2 and 3, and i ends at 4.
            --i;
            xml->removeChild(child);
            for (size_t k = 0; k < inserted.size(); ++k) xml->insertChild(inserted[k], int(i + k));
            i += inserted.size();  // the inserted nodes are not scanned
        }
    }
}

void SVGData::parse(const rt::Ref<rt::Xml>& xml, bool, double w, double h) {
    rt::Ref<rt::Xml> root = xml;
    if (xml && xml->kind() == rt::Xml::Document) {
        for (const auto& child : xml->children())
            if (child->kind() == rt::Xml::DocType) {
                readEntities(*child);
                break;
            }
        root = xml->firstElement();
        // Rescanning runs only when the doctype declared at least one entity.
        if (root && !mEntities->raw().empty()) rescanXML(*root);
    }
    if (!root) rt::throwError("Not an SVG file (null)");
    rt::String rootName = root->get_nodeName();
    if (rootName != "svg" && rootName != "svg:svg")
        rt::throwError(rt::String("Not an SVG file (" + rootName.str() + ")"));

    // Only a second parse with a changed size updates the window record and Lua's copy of it; the
    // first parse sizes the window in makeWindow.
    if (mRoot && (differs(w, mOwnerWidth) || differs(h, mOwnerHeight))) {
        isResizingOwner = true;
        mWindow->set("outerWidth", rt::Dynamic(w));
        mWindow->set("innerWidth", rt::Dynamic(w));
        mWindow->set("outerHeight", rt::Dynamic(h));
        mWindow->set("innerHeight", rt::Dynamic(h));
        sizeLuaWindow(w, h);
    }
    mOwnerWidth = width = w;
    mOwnerHeight = height = h;

    // Host scripting is the default. Lua is chosen only for "text/lua" or "application/lua",
    // compared trimmed and without case.
    contentScriptType = ScriptType::sctHost;
    if (root->exists("contentScriptType")) {
        std::string type = trimmed(rt::String(lowerAscii(root->get("contentScriptType").str()))).str();
        if (type == "text/lua" || type == "application/lua") contentScriptType = ScriptType::sctLua;
    }

    rt::Ref<element::Element> oldRoot;
    // The first parse builds the DOM root, document and window once. Later parses keep them and
    // hand the old element to loadElement to reload in place.
    if (!mRoot) {
        mRoot = rt::make<DOMElement>(nullptr, root);
        mDocument = rt::make<DOMDocument>(mRoot);
        mWindow = makeWindow();
        if (mLua) {
            mLua->setVars(rt::Dynamic(rt::make<rt::Anon>(Fields{
                {"document", rt::Dynamic(mDocument)},
                {"window", rt::Dynamic(mWindow)},
            })));
            holdLuaWindow();
        }
    } else {
        oldRoot = element::elementOf(mRoot.get());
    }
    // A fresh queue drops any changes queued before this parse.
    mDOMChanged = rt::make<rt::Array>();

    // The sheet is rebuilt on each parse, before any element is loaded, so rules from an earlier
    // parse do not pile up.
    mAttrReader->styleSheet() = StyleSheet{};
    mAttrReader->styleSheet().addStyleElements(*mRoot->xml);
    RootLengths lengths(mRoot->xml.get());
    // A root without width or height takes the owner's size.
    width = mAttrReader->getFloat(lengths, "width", mOwnerWidth);
    height = mAttrReader->getFloat(lengths, "height", mOwnerHeight);
    loadElement(*mRoot, oldRoot.get(), nullptr);
    isResizingOwner = false;
    // Reloads the queued nodes, then ends with image loading or a "complete" event.
    reloadChangedDOMElements();
}

void SVGData::reSize(double w, double h) {
    // Exact comparison, so an unchanged size costs nothing; a NaN size always parses again.
    if (w == mOwnerWidth && h == mOwnerHeight) return;
    isResizingOwner = true;
    // Parses the same root XML again at the new size; with no root yet, parse throws "Not an SVG
    // file (null)".
    parse(mRoot ? mRoot->xml : nullptr, mConvertCubics, w, h);
}

// Lua holds a copy of the window record, the table made when the globals were set: a function
// that keeps that table writes each new size into it, so that scripts read the size of now.
void SVGData::holdLuaWindow() {
    // The chunk binds the window table that is global when it runs, so a later reassignment of the
    // global window does not reach the sizer.
    static const char* const kSizer =
        "local window = window\n"
        "return function(w, h) window.outerWidth, window.innerWidth, window.outerHeight, window.innerHeight = w, w, h, "
        "h end";
    rt::Dynamic sizer = mLua->execute(rt::String(kSizer), rt::String());
    // While this holds no function, sizeLuaWindow does nothing.
    luaWindowSizer_ = rt::Ref<rt::Function>(sizer.as<rt::Function>());
}

namespace {
// Runs a call into the document's engine; what it throws is traced and goes no further.
template <class Call>
void traced(const rt::PosInfos& where, Call&& call) {
    // Only Thrown values and std::exception are caught and traced; anything else still propagates.
    try {
        call();
    } catch (const rt::Thrown& e) {
        rt::trace(e.value(), &where);
    } catch (const std::exception& e) {
        rt::trace(rt::Dynamic(rt::String(e.what())), &where);
    }
}
}  // namespace

void SVGData::sizeLuaWindow(double w, double h) {
    if (!luaWindowSizer_) return;
    // Built once; it names the class and method that traces from this call report.
    static const rt::PosInfos where{__FILE__, __LINE__, "format.svg.SVGData", "reSize"};
    traced(where, [&] { (*luaWindowSizer_)(w, h); });
}

void SVGData::execScript(const rt::String& code) {
    // A null script or a document without a Lua engine runs nothing.
    if (code.isNull() || !mLua) return;
    static const rt::PosInfos where{__FILE__, __LINE__, "format.svg.SVGData", "execScript"};
    traced(where, [&] { mLua->execute(code, rt::String()); });
}

// The event name is ignored; the code runs as a plain script.
void SVGData::executeEvent(const rt::String&, const rt::String& code) { execScript(code); }

}  // namespace kestrin::svg
