#pragma once
// A document with a real Lua engine, rendered in script mode onto a stage of its own.
#include <string>

#include "kit/display/Stage.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/FocusManager.hpp"
#include "svg/render/SVGRenderer.hpp"

struct ScriptDocument {
    explicit ScriptDocument(const std::string& svgText, rt::Ref<nme::Stage> onStage = rt::make<nme::Stage>(100, 100)) {
        kestrin::LuaJIT::initialize();
        vm = rt::make<kestrin::LuaJIT>(rt::Dynamic());
        vm->loadLibs(rt::makeArray({"base", "string"}));
        doc = rt::make<kestrin::svg::SVGData>(nullptr, false, vm);
        doc->parse(rt::Xml::parse(rt::String(svgText)), false, 100, 100);
        renderer = rt::make<kestrin::svg::SVGRenderer>(doc);
        root = renderer->renderScript();
        stage = onStage;
        stage->addChild(root);
    }
    ~ScriptDocument() {
        if (root->parentLink()) root->parentLink()->removeChild(root);
        vm->terminate();
    }

    kestrin::svg::FocusManager& focus() { return *dynamic_cast<kestrin::svg::FocusManager*>(doc->getFocusManager()); }
    kestrin::svg::DOMElement* node(const char* id) { return doc->mDocument->getElementById(rt::String(id)).get(); }
    std::string global(const char* name) {
        rt::Dynamic v = vm->execute(rt::String(std::string("return tostring(") + name + ")"), rt::String("probe"));
        return rt::toString(v).str();
    }

    rt::Ref<kestrin::LuaJIT> vm;
    rt::Ref<kestrin::svg::SVGData> doc;
    rt::Ref<kestrin::svg::SVGRenderer> renderer;
    rt::Ref<nme::Sprite> root;
    rt::Ref<nme::Stage> stage;
};
