/*
 * Runs once the kit has loaded the stage: lays the stage out top-left without scaling, gives the
 * root container a fresh loader info, then adds the main class to it.
 */
#include "app/startup/ApplicationBoot.hpp"

#include "app/startup/Orvalt.hpp"
#include "kit/app/Lib.hpp"
#include "kit/display/LoaderInfo.hpp"

namespace kestrin::startup {

void ApplicationBoot::layOutStage() {
    if (rt::Ref<nme::Stage> stage = nme::Lib::get_stage()) {
        stage->set_align(rt::Dynamic(rt::String("topLeft")));
        stage->set_scaleMode(rt::Dynamic(rt::String("noScale")));
    }
}

void ApplicationBoot::start() {
    layOutStage();
    nme::Lib::get_current()->set_loaderInfo(nme::LoaderInfo::create(rt::Dynamic()));
    Orvalt::main();
}

}  // namespace kestrin::startup
