// A plain TCP connection to the library on loopback, for tests that speak frames by hand (as a
// hostile or a flooding peer would). Each test's peer class adds what it checks.
#pragma once

#include "platform/qxnet/packetcopy.h"
#include "platform/qxnet/tests/framebytes.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace QxTest
{

class LoopbackSocket
{
public:
    using Bytes = std::vector<Vantorin::QX::uint8>;

    explicit LoopbackSocket(Vantorin::QX::uint16 tcpPort)
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(tcpPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~LoopbackSocket() { close(fd); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Writes the record as one frame; false when it could not be copied or written whole.
    bool writeRecord(const Vantorin::QX::Packet* packet)
    {
        Vantorin::QX::PacketCopy copy;
        if (!copy.fromMemory(packet))
            return false;
        Bytes frame;
        appendFrameTo(copy, frame);
        return writeBytes(frame);
    }
    bool writeBytes(const Bytes& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    // What has arrived without waiting; 0 or less when nothing has.
    ssize_t receive(Vantorin::QX::uint8* buffer, std::size_t size)
    {
        return recv(fd, buffer, size, MSG_DONTWAIT);
    }
    int socketFd() const { return fd; }

    bool connected = false;

protected:
    int fd = -1;
};

} // namespace QxTest
