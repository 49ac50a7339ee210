#pragma once
// A document with a real Lua engine, rendered in script mode onto a stage of its own.
#include <memory>
#include <string>

#include "kit/display/Stage.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/FocusManager.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

// Relative image references are read from `folder` when one is given.
struct ScriptDocument {
    explicit ScriptDocument(const std::string& svgText, rt::Ref<nme::Stage> onStage = rt::make<nme::Stage>(100, 100),
                            const std::string& folder = {}) {
        kestrin::LuaJIT::initialize();
        vm = rt::make<kestrin::LuaJIT>(rt::Dynamic());
        vm->loadLibs(rt::makeArray({"base", "string"}));
        doc = rt::make<kestrin::svg::SVGData>(nullptr, false, vm);
        if (!folder.empty()) doc->baseFolder = rt::String(folder);
        // Heard before parse, which reports a document without images as complete at once.
        doc->addEventListener(rt::String("complete"), rt::Dynamic(rt::makeFunction(1, [done = complete](rt::Args) {
                                  *done = true;
                                  return rt::Dynamic();
                              })));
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

    // The document's pictures, all arrived (or failed) after the render.
    bool awaitImages() { return kestrin::svg::awaitLoads(complete, 10); }

    kestrin::svg::FocusManager& focus() { return *dynamic_cast<kestrin::svg::FocusManager*>(doc->getFocusManager()); }
    kestrin::svg::DOMElement* node(const char* id) { return doc->mDocument->getElementById(rt::String(id)).get(); }
    // The sprite script mode made for the element with this id.
    rt::Ref<kestrin::svg::ScriptSprite> sprite(const char* id) {
        auto* n = node(id);
        auto* e = n ? dynamic_cast<kestrin::svg::element::DisplayElement*>(n->element.get()) : nullptr;
        auto* target = e ? dynamic_cast<kestrin::svg::GfxScriptSprite*>(e->iteratedWith.get()) : nullptr;
        return target ? target->getSprite() : nullptr;
    }
    std::string global(const char* name) {
        rt::Dynamic v = vm->execute(rt::String(std::string("return tostring(") + name + ")"), rt::String("probe"));
        return rt::toString(v).str();
    }

    std::shared_ptr<bool> complete = std::make_shared<bool>(false);
    rt::Ref<kestrin::LuaJIT> vm;
    rt::Ref<kestrin::svg::SVGData> doc;
    rt::Ref<kestrin::svg::SVGRenderer> renderer;
    rt::Ref<nme::Sprite> root;
    rt::Ref<nme::Stage> stage;
};
