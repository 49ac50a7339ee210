/*
 * Runs the `luajit` command with a driver that loads the script and calls its function once per
 * line read on standard input, answering "done". The constructor ties two pipes to the child's
 * standard input and output; run sends one line and waits for the reply. Any failure lands in
 * error_, after which run returns false.
 */
#include "LuaCommand.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace {

std::string driver(const std::string& scriptPath) {
    return "local run = dofile([==[" + scriptPath +
           "]==]) for _ in io.lines() do run() io.write('done\\n') io.flush() end";
}

}  // namespace

LuaCommand::LuaCommand(const std::string& command, const std::string& scriptPath) {
    if (command.empty()) {
        error_ = "no luajit command found (scripts/install-deps.sh installs it)";
        return;
    }
    int in[2], out[2];
    if (pipe(in) != 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (pipe(out) != 0) {
        error_ = std::strerror(errno);
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child must hold only its dup2 copies: a stray copy of in[1] would keep its input open,
    // so the driver would never see end of input.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::string code = driver(scriptPath);
    char* argv[] = {const_cast<char*>(command.c_str()), const_cast<char*>("-e"), code.data(), nullptr};
    int failed = posix_spawn(&pid_, command.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the child's ends closed here, replies_ reads end of file if the child exits.
    close(in[0]);
    close(out[1]);
    requests_ = fdopen(in[1], "w");
    replies_ = fdopen(out[0], "r");
    if (failed) {
        // Reset so the destructor never waits on a process that never started.
        pid_ = -1;
        error_ = command + ": " + std::strerror(failed);
    }
}

LuaCommand::~LuaCommand() {
    if (requests_) std::fclose(requests_);  // end of input ends the driver's loop
    if (replies_) std::fclose(replies_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool LuaCommand::run() {
    if (!error_.empty()) return false;
    char reply[16];
    if (std::fputs("run\n", requests_) < 0 || std::fflush(requests_) != 0 ||
        !std::fgets(reply, sizeof reply, replies_) || std::strcmp(reply, "done\n") != 0) {
        error_ = "the luajit command failed (its message is on standard error)";
        return false;
    }
    return true;
}
