#pragma once
// The player binary as a child process the test can watch: its output as it comes, signals, and
// a time limit after which it is killed.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace player_test {

struct Ending {
    int status = -1;  // exit status, or -1 when the process did not exit by itself
    int signal = 0;  // the signal that ended it, when one did
    bool killedAtLimit = false;
    double seconds = 0;  // from the start to the end
    std::string out, err;
};

class PlayerProcess {
public:
    // Starts `player` on `bundle` with `env` added to the environment ("NAME=value" entries).
    // Its standard input is a pipe that stays open (a read of it blocks) until the end.
    PlayerProcess(const std::filesystem::path& player, const std::filesystem::path& bundle,
                  const std::vector<std::string>& env);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // Reads output until standard output holds `text` or `seconds` have passed; true if it does.
    bool waitForOutput(const std::string& text, double seconds);
    void signal(int number);
    // Writes `text` to its standard input, which stays open.
    void send(const std::string& text);
    // Waits up to `seconds` for the end, then kills the process (SIGKILL).
    Ending wait(double seconds);
    // Standard output is left unread until the process ends, as by a reader that stopped reading.
    void leaveOutputUnread() { outputHeld_ = true; }
    // True once the unread standard output fills its pipe, so the player's next write blocks.
    bool outputPipeFull() const;
    // Closes the reading end of standard output, as a reader that went away.
    void closeOutput();

private:
    bool pump(int timeoutMs);
    double elapsed() const;
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1, in_ = -1;
    bool outputHeld_ = false;
    double started_ = 0;
    Ending ending_;
};

}  // namespace player_test
