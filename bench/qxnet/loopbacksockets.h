// Plain sockets and processes for the two-process network benchmarks: whole reads and writes, a
// forked child serving a TCP listener on 127.0.0.1 (port of the system's choosing) that this
// process connects to, and a helper program started with a pipe to its standard input.
#pragma once

#include <arpa/inet.h>
#include <cstddef>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace BenchSockets
{

inline bool readAll(int fd, char* into, std::size_t bytes)
{
    while (bytes > 0)
    {
        ssize_t got = read(fd, into, bytes);
        if (got <= 0)
            return false;
        into += got;
        bytes -= std::size_t(got);
    }
    return true;
}

inline bool writeAll(int fd, const char* from, std::size_t bytes)
{
    while (bytes > 0)
    {
        ssize_t put = write(fd, from, bytes);
        if (put <= 0)
            return false;
        from += put;
        bytes -= std::size_t(put);
    }
    return true;
}

// Forks a child that runs serve(listener), which must not return; connects to it (TCP_NODELAY)
// and answers the connected socket, or -1.
template <class Serve>
int forkServerAndConnect(pid_t& child, Serve serve)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    child = fork();
    if (child == 0)
        serve(listener);
    close(listener);
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 ? fd : -1;
}

// Starts the program with two arguments, its standard output to /dev/null and its standard
// input from a pipe whose writing end goes to input. The child's id, or -1.
inline pid_t startPeerProgram(const char* path, const char* first, const char* second, int& input)
{
    int in[2];
    if (pipe(in) != 0)
        return -1;
    pid_t peer = fork();
    if (peer == 0)
    {
        dup2(in[0], STDIN_FILENO);
        int devnull = ::open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        execl(path, path, first, second, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(in[0]);
    input = in[1];
    return peer;
}

} // namespace BenchSockets
