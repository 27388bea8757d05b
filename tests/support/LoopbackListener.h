// A listener on an ephemeral port of 127.0.0.1, for tests that prove nothing
// connects to it. Its thread waits in short steps and stops with the object.
#pragma once
#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <string>
#include <thread>

namespace SornTest {

#if defined(_WIN32)
using Socket = SOCKET;
inline const Socket kNoSocket = INVALID_SOCKET;
constexpr int kStreamSocket = SOCK_STREAM;
inline void CloseSocket(Socket socket) { closesocket(socket); }
// Winsock, started while it lives.
class SocketLibrary {
public:
    SocketLibrary() { mStarted = WSAStartup(MAKEWORD(2, 2), &mData) == 0; }
    ~SocketLibrary()
    {
        if (mStarted)
            WSACleanup();
    }
    SocketLibrary(const SocketLibrary&) = delete;
    SocketLibrary& operator=(const SocketLibrary&) = delete;

private:
    WSADATA mData;
    bool mStarted;
};
#else
using Socket = int;
inline const Socket kNoSocket = -1;
// Child processes a test starts do not inherit the socket.
constexpr int kStreamSocket = SOCK_STREAM | SOCK_CLOEXEC;
inline void CloseSocket(Socket socket) { close(socket); }
struct SocketLibrary {};
#endif

// A loopback listener that counts the connections made to it, closing each at once.
// Its base starts the socket library before the socket opens and stops it after.
class LoopbackListener : SocketLibrary {
public:
    LoopbackListener()
    {
        mSocket = socket(AF_INET, kStreamSocket, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (mSocket == kNoSocket || bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(mSocket, 16) != 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] {
            while (!mStop) {
                fd_set waiting;
                FD_ZERO(&waiting);
                FD_SET(mSocket, &waiting);
                timeval timeout{0, 20000};
                if (select(static_cast<int>(mSocket) + 1, &waiting, nullptr, nullptr, &timeout) > 0) {
                    const Socket connection = accept(mSocket, nullptr, nullptr);
                    if (connection != kNoSocket) {
                        ++mConnections;
                        CloseSocket(connection);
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
        if (mSocket != kNoSocket)
            CloseSocket(mSocket);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(mPort); }
    int Port() const { return mPort; }
    int Connections() const { return mConnections; }

private:
    Socket mSocket = kNoSocket;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
};

} // namespace SornTest
