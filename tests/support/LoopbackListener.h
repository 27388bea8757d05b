// A listener on an ephemeral port of 127.0.0.1, for tests that prove nothing
// connects to it. Its thread polls in short steps and stops with the object.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

namespace SornTest {

// A loopback listener that counts the connections made to it, closing each at once.
class LoopbackListener {
public:
    LoopbackListener()
    {
        mSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mSocket < 0 || bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mSocket, 16) != 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] {
            while (!mStop) {
                pollfd waiting{mSocket, POLLIN, 0};
                if (poll(&waiting, 1, 20) > 0) {
                    const int connection = accept(mSocket, nullptr, nullptr);
                    if (connection >= 0) {
                        ++mConnections;
                        close(connection);
                    }
                }
            }
        });
    }
    ~LoopbackListener()
    {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mSocket >= 0)
            close(mSocket);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    int Port() const { return mPort; }
    int Connections() const { return mConnections; }

private:
    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
};

} // namespace SornTest
