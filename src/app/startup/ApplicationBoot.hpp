#pragma once
// What runs once the kit has made the stage: the stage laid out top-left without scaling, and
// the main class put on the root container.
namespace kestrin::startup {

class ApplicationBoot {
public:
    static void start();
    static void layOutStage();
};

}  // namespace kestrin::startup
