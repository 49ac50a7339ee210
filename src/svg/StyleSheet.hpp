#pragma once
// The rules of a document's <style> elements: selectors of type, class, id, attribute and
// universal parts with :first-child and :last-child, joined by descendant, child and sibling
// combinators, each rule ranked by specificity and then by its place in the sheets. Anything a
// selector holds beyond that (other pseudo-classes, namespaces, escapes) drops its rule, so an
// unknown rule never paints what it should not.
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/text/Xml.hpp"

namespace kestrin::svg {

class StyleSheet {
public:
    struct Declaration {
        std::string name, value;
        bool important = false;
    };

    // Adds the rules of one sheet's text after those already read. Rules beyond kMaxRules are
    // dropped; malformed ones are skipped to their end, as CSS does.
    void add(std::string_view css);
    // Adds the sheets of every CSS <style> element below `root`, in document order.
    void addStyleElements(const rt::Xml& root);
    bool empty() const { return rules_.empty(); }

    // The declarations of every rule that matches the element, lowest priority first: a later
    // one wins over an earlier one of the same name.
    std::vector<const Declaration*> matching(const rt::Xml& element) const;

    // A use copy's element matches as the element it copies does, where that stands in the
    // document, not as a child of the copy; a null original (the copy's wrapper, which stands
    // for no element) matches no rule.
    void standFor(const rt::Ref<rt::Xml>& copy, const rt::Ref<rt::Xml>& original);

    static constexpr size_t kMaxRules = 1024;

private:
    struct Attribute {
        std::string name, value;
        bool hasValue = false;
    };
    struct Compound {
        std::string type;  // empty for any
        std::vector<std::string> ids, classes;
        std::vector<Attribute> attributes;
        bool firstChild = false, lastChild = false;
    };
    struct Selector {
        std::vector<Compound> parts;  // leftmost first
        std::vector<char> joins;  // between parts: ' ' descendant, '>' child, '+' next, '~' later sibling
        std::array<int, 3> specificity{};
    };
    struct Rule {
        Selector selector;
        size_t declarations;  // index of the rule's declaration block
        size_t order;
    };

    void addRule(std::string_view selectors, std::string_view block);
    static bool parseSelector(std::string_view text, Selector& out);
    static bool matchesCompound(const Compound& part, const rt::Xml& element);
    static bool matchesFrom(const Selector& selector, size_t part, const rt::Xml& element, int& budget);

    std::vector<std::vector<Declaration>> blocks_;
    std::vector<Rule> rules_;
    // Copies by their node, each held with its original so neither address is taken again.
    std::unordered_map<const rt::Xml*, std::pair<rt::Ref<rt::Xml>, rt::Ref<rt::Xml>>> originals_;
};

}  // namespace kestrin::svg
