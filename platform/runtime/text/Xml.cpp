#include "runtime/text/Xml.hpp"

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/text/ValueIterator.hpp"
#include "runtime/text/XmlName.hpp"

namespace rt {

const char* Xml::kindName(Kind kind) {
    switch (kind) {
        case Element:
            return "Element";
        case PCData:
            return "PCData";
        case CData:
            return "CData";
        case Comment:
            return "Comment";
        case DocType:
            return "DocType";
        case ProcessingInstruction:
            return "ProcessingInstruction";
        case Document:
            return "Document";
    }
    return "Unknown";
}

Xml::Xml(Kind kind, String nameOrValue) : kind_(kind) {
    if (kind == Element) name_ = std::move(nameOrValue);
    else if (kind != Document) value_ = std::move(nameOrValue);
}

// Releases the subtree without recursion, so a tree of any depth can die on any thread's stack:
// a child whose last owner is this node hands its own children to the work list first.
Xml::~Xml() {
    std::vector<Ref<Xml>> pending = std::move(children_);
    while (!pending.empty()) {
        Ref<Xml> node = std::move(pending.back());
        pending.pop_back();
        node->parent_ = nullptr;
        if (node->refCount() == 1) {
            for (auto& c : node->children_) pending.push_back(std::move(c));
            node->children_.clear();
        }
    }
}

Ref<Anon> Xml::xmlTypeRecord() {
    auto r = make<Anon>();
    for (Kind k : {Element, PCData, CData, Comment, DocType, ProcessingInstruction, Document})
        r->set(String(kindName(k)), Dynamic(int(k)));
    return r;
}

void Xml::requirePrintable(Kind kind, const String& value) {
    const char* end = kind == Comment ? "-->" : kind == ProcessingInstruction ? "?>" : nullptr;
    if (end && value.view().find(end) != std::string_view::npos)
        throwError(String("Xml: a ") + (kind == Comment ? "comment" : "processing instruction") + " cannot hold \"" +
                   end + "\"");
}

void Xml::requireName(const char* what, const String& name) {
    if (!isXmlName(name.view())) throwError(String("Xml: invalid ") + what + " name \"" + name + "\"");
}

Ref<Xml> Xml::createElement(const String& name) {
    requireName("element", name);
    return make<Xml>(Element, name);
}

Ref<Xml> Xml::createComment(const String& text) {
    requirePrintable(Comment, text);
    return make<Xml>(Comment, text);
}

Ref<Xml> Xml::createProcessingInstruction(const String& text) {
    requirePrintable(ProcessingInstruction, text);
    return make<Xml>(ProcessingInstruction, text);
}

void Xml::requireElement() const {
    if (kind_ != Element) throwError(String("Bad node type, expected Element but found ") + kindName(kind_));
}

void Xml::requireContainer() const {
    if (kind_ != Element && kind_ != Document)
        throwError(String("Bad node type, expected Element or Document but found ") + kindName(kind_));
}

void Xml::requireNotContainer() const {
    if (kind_ == Element || kind_ == Document) throwError(String("Bad node type, unexpected ") + kindName(kind_));
}

String Xml::get_nodeName() const {
    requireElement();
    return name_;
}

void Xml::set_nodeName(const String& name) {
    requireElement();
    requireName("element", name);
    name_ = name;
}

String Xml::get_nodeValue() const {
    requireNotContainer();
    return value_;
}

void Xml::set_nodeValue(const String& value) {
    requireNotContainer();
    requirePrintable(kind_, value);
    value_ = value;
}

long Xml::attributeIndex(std::string_view name) const {
    for (size_t i = 0; i < attrs_.size(); ++i)
        if (attrs_[i].first.view() == name) return long(i);
    return -1;
}

String Xml::get(const String& name) const {
    requireElement();
    long i = attributeIndex(name);
    return i < 0 ? String() : attrs_[size_t(i)].second;
}

void Xml::set(const String& name, const String& value) {
    requireElement();
    long i = attributeIndex(name);
    if (i >= 0) {
        attrs_[size_t(i)].second = value;
        return;
    }
    requireName("attribute", name);
    attrs_.emplace_back(name, value);
}

void Xml::remove(const String& name) {
    requireElement();
    long i = attributeIndex(name);
    if (i >= 0) attrs_.erase(attrs_.begin() + i);
}

bool Xml::exists(const String& name) const {
    requireElement();
    return attributeIndex(name) >= 0;
}

Ref<Object> Xml::attributes() const {
    requireElement();
    std::vector<Dynamic> names;
    names.reserve(attrs_.size());
    for (const auto& a : attrs_) names.emplace_back(a.first);
    return make<ValueIterator>(std::move(names));
}

Ref<Object> Xml::iterator() const {
    requireContainer();
    return make<ValueIterator>(std::vector<Dynamic>(children_.begin(), children_.end()));
}

Ref<Object> Xml::elements() const {
    requireContainer();
    std::vector<Dynamic> out;
    for (const auto& c : children_)
        if (c->kind_ == Element) out.emplace_back(c);
    return make<ValueIterator>(std::move(out));
}

Ref<Object> Xml::elementsNamed(const String& name) const {
    requireContainer();
    std::vector<Dynamic> out;
    for (const auto& c : children_)
        if (c->kind_ == Element && c->name_ == name) out.emplace_back(c);
    return make<ValueIterator>(std::move(out));
}

Ref<Xml> Xml::firstChild() const {
    requireContainer();
    return children_.empty() ? Ref<Xml>() : children_.front();
}

Ref<Xml> Xml::firstElement() const {
    requireContainer();
    for (const auto& c : children_)
        if (c->kind_ == Element) return c;
    return nullptr;
}

// Takes the child out of its old parent. A node may not go below itself: that would make a cycle
// that nothing could print or free. A node without children can only be this one, so the walk up
// (as long as the tree is deep) is left for nodes that have some: building a deep chain leaf by
// leaf stays linear.
void Xml::adopt(const Ref<Xml>& child) {
    requireContainer();
    if (!child) throwError("Cannot add a null node");
    if (child.get() == this) throwError("Cannot add a node to itself or below itself");
    if (!child->children_.empty())
        for (const Xml* p = parent_; p; p = p->parent_)
            if (p == child.get()) throwError("Cannot add a node to itself or below itself");
    if (child->parent_) child->parent_->removeChild(child);
}

void Xml::addChild(const Ref<Xml>& child) {
    adopt(child);
    children_.push_back(child);
    child->parent_ = this;
    joinClaims(*child);
}

void Xml::insertChild(const Ref<Xml>& child, int pos) {
    adopt(child);
    size_t at = pos < 0 ? 0 : std::min(size_t(pos), children_.size());
    children_.insert(children_.begin() + long(at), child);
    child->parent_ = this;
    joinClaims(*child);
}

namespace {

// Held by a first claim while it walks its tree, and by a join of two trees that differ.
std::mutex treeClaims;

}  // namespace

// Marks every node below `top`, and itself, with the thread `tag`; without recursion.
static void claimSubtree(Xml& top, uint32_t tag) {
    std::vector<Xml*> pending{&top};
    while (!pending.empty()) {
        Xml* node = pending.back();
        pending.pop_back();
        node->userThread().store(tag, std::memory_order_relaxed);
        for (const auto& c : node->children()) pending.push_back(c.get());
    }
}

// No thread uses a node of an unclaimed tree from a script, so its links hold still for the walk.
bool Xml::claimTree(const Object& object, uint32_t tag) {
    const auto& node = static_cast<const Xml&>(object);
    if (uint32_t owner = node.userThread().load(std::memory_order_relaxed)) return owner == tag;
    std::lock_guard<std::mutex> g(treeClaims);
    if (uint32_t owner = node.userThread().load(std::memory_order_relaxed)) return owner == tag;
    auto* root = const_cast<Xml*>(&node);
    while (root->parent_) root = root->parent_;
    claimSubtree(*root, tag);
    return true;
}

// A script's move joins two trees of one claim (both ends were claimed on the way in); the host
// may join an unclaimed one, which then takes the other's claim.
void Xml::joinClaims(Xml& child) {
    const uint32_t mine = userThread().load(std::memory_order_relaxed);
    const uint32_t theirs = child.userThread().load(std::memory_order_relaxed);
    if (mine == theirs) return;
    std::lock_guard<std::mutex> g(treeClaims);
    if (mine) return claimSubtree(child, mine);
    Xml* root = this;
    while (root->parent_) root = root->parent_;
    claimSubtree(*root, theirs);
}

bool Xml::removeChild(const Ref<Xml>& child) {
    requireContainer();
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (*it == child) {
            Ref<Xml> keep = *it;  // the caller may hold the only other reference
            children_.erase(it);
            keep->parent_ = nullptr;
            return true;
        }
    }
    return false;
}

RT_REGISTER(Xml, "Xml", [](ClassBuilder<Xml>& b) {
    // Its children and attributes have no lock, and a node's parent holds it in its own list.
    b.threadUse(ThreadUse::FirstUser, &Xml::claimTree)
        .property<&Xml::get_nodeType>("nodeType")
        .property<&Xml::get_nodeName, &Xml::set_nodeName>("nodeName")
        .property<&Xml::get_nodeValue, &Xml::set_nodeValue>("nodeValue")
        .property<&Xml::get_parent>("parent")
        .method<&Xml::get_nodeName>("get_nodeName")
        .method<&Xml::set_nodeName>("set_nodeName(name)")
        .method<&Xml::get_nodeValue>("get_nodeValue")
        .method<&Xml::set_nodeValue>("set_nodeValue(value)")
        .method<&Xml::get_parent>("get_parent")
        .method<&Xml::get>("get(name)")
        .method<&Xml::set>("set(name, value)")
        .method<&Xml::remove>("remove(att)")
        .method<&Xml::exists>("exists(name)")
        .method<&Xml::attributes>("attributes")
        .method<&Xml::iterator>("iterator")
        .method<&Xml::elements>("elements")
        .method<&Xml::elementsNamed>("elementsNamed(name)")
        .method<&Xml::firstChild>("firstChild")
        .method<&Xml::firstElement>("firstElement")
        .method<&Xml::addChild>("addChild(child)")
        .method<&Xml::removeChild>("removeChild(child)")
        .method<&Xml::insertChild>("insertChild(child, pos)")
        .method("toString", 0, [](Xml& self, Args) -> Dynamic { return self.toString(); })
        .staticMethod<&Xml::parse>("parse(text)")
        .staticMethod<&Xml::createElement>("createElement(name)")
        .staticMethod<&Xml::createPCData>("createPCData(text)")
        .staticMethod<&Xml::createCData>("createCData(text)")
        .staticMethod<&Xml::createComment>("createComment(text)")
        .staticMethod<&Xml::createDocType>("createDocType(text)")
        .staticMethod<&Xml::createProcessingInstruction>("createProcessingInstruction(text)")
        .staticMethod<&Xml::createDocument>("createDocument")
        .staticProperty<&Xml::xmlTypeRecord>("XmlType");
    for (Xml::Kind k :
         {Xml::Element, Xml::PCData, Xml::CData, Xml::Comment, Xml::DocType, Xml::ProcessingInstruction, Xml::Document})
        b.constant(Xml::kindName(k), Dynamic(int(k)));
});

}  // namespace rt
