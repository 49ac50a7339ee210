#pragma once
// nme.net.URLVariables: name/value pairs of a form or query string. The variables are the
// object's own dynamic fields (vars.name = "x"), kept in the order they were set.
#include "runtime/core/Containers.hpp"

namespace nme {

class URLVariables : public rt::Object {
    RT_CLASS(URLVariables)
public:
    explicit URLVariables(const rt::String& source = rt::String());

    // Adds the pairs of "a=1&b=two+words"; a name given twice collects its values in an array.
    void decode(const rt::String& source);
    // The pairs form-encoded ("a=1&b=two%20words"); an array value gives one pair per item.
    rt::String toString() const override;
    const rt::Ref<rt::Anon>& variables() const { return vars_; }

    rt::Dynamic getField(const rt::String& name, bool property) const override;
    void setField(const rt::String& name, const rt::Dynamic& value, bool property) override;
    bool hasOpenFields() const override { return true; }
    bool hasField(const rt::String& name) const override;
    bool deleteField(const rt::String& name) override { return vars_->remove(name.view()); }
    std::vector<rt::String> fieldNames() const override { return vars_->fieldNames(); }

private:
    rt::Ref<rt::Anon> vars_ = rt::make<rt::Anon>();
};

}  // namespace nme
