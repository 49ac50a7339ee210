#pragma once
// The `luajit` command as a baseline: one process that loads a script file returning a function
// and calls it once per request over a pipe, so process start-up stays out of the timings.
#include <sys/types.h>

#include <cstdio>
#include <string>

class LuaCommand {
public:
    LuaCommand(const std::string& command, const std::string& scriptPath);
    ~LuaCommand();
    LuaCommand(const LuaCommand&) = delete;
    LuaCommand& operator=(const LuaCommand&) = delete;

    // Empty when the process is running; otherwise why it is not.
    const std::string& error() const { return error_; }
    // Calls the script's function once and waits for it to end.
    bool run();

private:
    pid_t pid_ = -1;
    FILE* requests_ = nullptr;
    FILE* replies_ = nullptr;
    std::string error_;
};
