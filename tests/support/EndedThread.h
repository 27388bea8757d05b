// Threads that end inside a call of the library, as glibc ends them: by
// unwinding their stack, from pthread_exit or from a cancellation acted on at
// a cancellation point. SORN_TEST_FORCED_UNWIND is 1 where that happens (glibc
// with GNU's C++ runtime); elsewhere nothing here is defined.
#pragma once
#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__) && defined(__GLIBCXX__)
#define SORN_TEST_FORCED_UNWIND 1

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace SornTest {

/// One call on a thread of the test's own (not a std::thread, whose start
/// routine is no part of what is tested), joined at the latest on destruction.
class CallThread {
public:
    explicit CallThread(std::function<void()> call) : mCall(std::move(call))
    {
        mStarted = pthread_create(&mThread, nullptr, &Run, this) == 0;
    }
    ~CallThread() { Join(); }
    CallThread(const CallThread&) = delete;
    CallThread& operator=(const CallThread&) = delete;

    /// What the thread ended with: Returned(), PTHREAD_CANCELED, or pthread_exit's value.
    void* Join()
    {
        if (mStarted) {
            mStarted = false;
            pthread_join(mThread, &mEnd);
        }
        return mEnd;
    }
    void Cancel() { pthread_cancel(mThread); }

    /// The end of a thread whose call returned.
    static void* Returned()
    {
        static int returned;
        return &returned;
    }

private:
    static void* Run(void* self)
    {
        static_cast<CallThread*>(self)->mCall();
        return Returned();
    }

    std::function<void()> mCall;
    pthread_t mThread{};
    bool mStarted = false;
    void* mEnd = nullptr;
};

/// A wait inside a peer for a test to cancel: the peer says it is waiting on
/// one pipe, then reads from another that nobody writes, a cancellation point.
class EndlessWait {
public:
    EndlessWait() { mMade = pipe(mReady) == 0 && pipe(mNever) == 0; }
    ~EndlessWait()
    {
        for (const int fd : {mReady[0], mReady[1], mNever[0], mNever[1]})
            if (fd >= 0)
                close(fd);
    }
    EndlessWait(const EndlessWait&) = delete;
    EndlessWait& operator=(const EndlessWait&) = delete;

    bool Made() const { return mMade; }
    /// Inside the peer: tells the test, then waits until the thread is cancelled.
    void Wait() const
    {
        char byte = 1;
        if (write(mReady[1], &byte, 1) == 1) {
            const ssize_t never = read(mNever[0], &byte, 1);
            static_cast<void>(never);
        }
    }
    /// In the test: whether the peer waits, within half a minute.
    bool Waiting() const
    {
        pollfd ready{mReady[0], POLLIN, 0};
        char byte = 0;
        return poll(&ready, 1, 30000) == 1 && read(mReady[0], &byte, 1) == 1;
    }

private:
    int mReady[2] = {-1, -1};
    int mNever[2] = {-1, -1};
    bool mMade = false;
};

} // namespace SornTest

#endif
