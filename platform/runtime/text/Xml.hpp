#pragma once
// An XML tree with node identity: every node has at most one parent, and adding a node somewhere
// takes it out of where it was. Children are owned by their parent; the link back is raw and is
// cleared when the parent releases the child or dies.
#include <utility>
#include <vector>

#include "runtime/core/Containers.hpp"

namespace rt {

class Xml : public Object {
    RT_CLASS(Xml)
public:
    // The node kinds, with the integer values scripts compare `nodeType` against.
    enum Kind : int {
        Element = 0,
        PCData = 1,
        CData = 2,
        Comment = 3,
        DocType = 4,
        ProcessingInstruction = 5,
        Document = 6,
    };
    static const char* kindName(Kind kind);

    Xml(Kind kind, String nameOrValue);
    ~Xml() override;

    // Parses a document or a fragment of several top-level nodes into a Document node. Errors are
    // thrown as text naming the line and column.
    static Ref<Xml> parse(const String& text);

    // Element and attribute names are checked as the parser reads them: printed, anything else
    // would read back as other markup.
    static Ref<Xml> createElement(const String& name);
    static Ref<Xml> createPCData(const String& text) { return make<Xml>(PCData, text); }
    static Ref<Xml> createCData(const String& text) { return make<Xml>(CData, text); }
    // A comment cannot hold "-->", nor a processing instruction "?>": printed, the text would end
    // it early and read back as other nodes.
    static Ref<Xml> createComment(const String& text);
    static Ref<Xml> createDocType(const String& text) { return make<Xml>(DocType, text); }
    static Ref<Xml> createProcessingInstruction(const String& text);
    static Ref<Xml> createDocument() { return make<Xml>(Document, String()); }
    // The record of node kind constants, {Element: 0, ..., Document: 6}.
    static Ref<Anon> xmlTypeRecord();

    Kind kind() const { return kind_; }
    int get_nodeType() const { return kind_; }
    String get_nodeName() const;
    void set_nodeName(const String& name);
    String get_nodeValue() const;
    void set_nodeValue(const String& value);
    Ref<Xml> get_parent() const { return Ref<Xml>(parent_); }

    // Attributes, in the order they were first set.
    String get(const String& name) const;  // null when absent
    void set(const String& name, const String& value);
    void remove(const String& name);
    bool exists(const String& name) const;
    Ref<Object> attributes() const;  // iterator over the names
    const std::vector<std::pair<String, String>>& attributeList() const { return attrs_; }

    // Children; the iterators walk a snapshot.
    Ref<Object> iterator() const;
    Ref<Object> elements() const;
    Ref<Object> elementsNamed(const String& name) const;
    Ref<Xml> firstChild() const;
    Ref<Xml> firstElement() const;
    void addChild(const Ref<Xml>& child);
    bool removeChild(const Ref<Xml>& child);
    void insertChild(const Ref<Xml>& child, int pos);
    const std::vector<Ref<Xml>>& children() const { return children_; }

    // The node as XML text, without added white space.
    String toString() const override;

private:
    void requireElement() const;
    static void requireName(const char* what, const String& name);
    // Throws when `value` holds what would end this kind of node in its printed form.
    static void requirePrintable(Kind kind, const String& value);
    void requireContainer() const;
    void requireNotContainer() const;
    void adopt(const Ref<Xml>& child);
    // The thread rule of a tree: nodes share their parent's child list, so a tree is one thread's
    // (runtime/core/ThreadUse), and every node of a tree carries the tree's claim.
    static bool claimTree(const Object& node, uint32_t tag);
    void joinClaims(Xml& child);
    long attributeIndex(std::string_view name) const;

    Kind kind_;
    String name_;  // elements
    String value_;  // every other kind but Document
    std::vector<std::pair<String, String>> attrs_;
    std::vector<Ref<Xml>> children_;
    Xml* parent_ = nullptr;

    friend class XmlParser;
};

}  // namespace rt
