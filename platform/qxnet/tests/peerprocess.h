// The network tests' helper program qxnet_peer as a child process, with a pipe to its standard
// input and one from its standard output. Destruction asks it to quit and reaps it.
#pragma once

#include "platform/base/types.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace QxTest
{

class PeerProcess
{
public:
    // extraArgument, when given, is passed after the port.
    PeerProcess(Zyk::uint16 port, const char* extraArgument = nullptr)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        pid = fork();
        if (pid == 0)
        {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            close(in[1]);
            close(out[0]);
            std::string portText = std::to_string(port);
            execl(QXNET_PEER_PATH, QXNET_PEER_PATH, portText.c_str(), extraArgument,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = fdopen(out[0], "r");
    }
    ~PeerProcess()
    {
        quit();
        if (pid > 0)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output)
            fclose(output);
    }
    // Blocks until the helper reports its server id (it prints once it runs).
    int readyServerId()
    {
        char line[64] = {};
        if (!output || !fgets(line, sizeof(line), output))
            return 0;
        int id = 0;
        std::sscanf(line, "ready %d", &id);
        return id;
    }
    void quit()
    {
        if (input >= 0)
        {
            [[maybe_unused]] ssize_t written = write(input, "quit\n", 5);
            close(input);
            input = -1;
        }
    }
    void waitForExit()
    {
        if (pid > 0)
        {
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    void signal(int number) { kill(pid, number); }

private:
    pid_t pid = -1;
    int input = -1;
    FILE* output = nullptr;
};

} // namespace QxTest
