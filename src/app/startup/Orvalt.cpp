#include "app/startup/Orvalt.hpp"

#include "app/startup/ApplicationMain.hpp"
#include "app/startup/TemplateMode.hpp"
#include "kit/app/Lib.hpp"
#include "kit/display/Stage.hpp"
#include "kit/display/Stage3D.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"

namespace kestrin::startup {

namespace {

constexpr int kSourceAlpha = 770;
constexpr int kOneMinusSourceAlpha = 771;

// Every context the first GPU layer gets (the first and any re-created one) blends by alpha.
void blendFirstLayer() {
    rt::Ref<nme::Stage> stage = nme::Lib::get_current()->get_stage();
    if (!stage || !stage->stage3Ds || stage->stage3Ds->length() == 0) return;
    rt::Dynamic layer = stage->stage3Ds->get(0);
    rt::Dynamic context = layer.isObject() ? rt::getField(layer, rt::String("context3D")) : rt::Dynamic();
    if (context.isNull()) return;
    const rt::Dynamic factors[] = {rt::Dynamic(kSourceAlpha), rt::Dynamic(kOneMinusSourceAlpha)};
    rt::callMethod(context, rt::String("setBlendFactors"), rt::Args(factors));
}

// The 3D kit is a separate part of the build; without it there are no parsers to turn on.
void enableModelParsers() {
    rt::Class* parsers = rt::Type::resolveClass(rt::String("away3d.loaders.parsers.Parsers"));
    if (parsers && parsers->hasField(rt::String("enableAllBundled")))
        rt::callMethod(rt::Dynamic(parsers), rt::String("enableAllBundled"), {});
}

}  // namespace

Orvalt::Orvalt() : nme::Sprite("Orvalt") {
    rt::WeakRef<Orvalt> weak(this);
    addEventListener(rt::String("addedToStage"), rt::Dynamic(rt::makeFunction(1, [weak](rt::Args args) -> rt::Dynamic {
                         if (auto self = weak.lock()) self->addedToStage(rt::arg(args, 0));
                         return rt::Dynamic();
                     })));
}

void Orvalt::main() { nme::Lib::get_current()->addChild(rt::make<Orvalt>()); }

void Orvalt::addedToStage(const rt::Dynamic&) {
    // The bundle plays once: a script that takes this sprite off the stage and puts it back, or
    // calls this method, must not start it again inside itself.
    if (started_) return;
    started_ = true;
    rt::Ref<nme::Stage> stage = get_stage();
    if (stage && stage->stage3Ds && stage->stage3Ds->length() > 0)
        if (auto* layer = stage->stage3Ds->get(0).as<nme::Stage3D>())
            layer->addEventListener(rt::String("context3DCreate"), rt::Dynamic(rt::makeFunction(1, [](rt::Args) {
                                        blendFirstLayer();
                                        return rt::Dynamic();
                                    })));
    try {
        enableModelParsers();
        templateMode();
    } catch (...) {
        // A bundle that cannot be played ends the player with the reason, not an idle window.
        ApplicationMain::fail(rt::describeCurrentException());
    }
}

void Orvalt::templateMode() { TemplateMode::start(); }

RT_REGISTER(Orvalt, "Orvalt", [](rt::ClassBuilder<Orvalt>& b) {
    b.extends<nme::Sprite>()
        .constructor<>()
        .staticMethod<&Orvalt::main>("main")
        .staticMethod<&Orvalt::create>("create")
        .method<&Orvalt::addedToStage>("addedToStage")
        .method<&Orvalt::templateMode>("templateMode")
        .constant("VERSION", rt::String(Orvalt::VERSION))
        .constant("BACKGROUND_COLOR", Orvalt::BACKGROUND_COLOR);
});

}  // namespace kestrin::startup
