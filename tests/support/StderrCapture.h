// Collecting what a test's own process writes to its standard error.
#pragma once
#include <gtest/gtest.h>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <string>

namespace SornTest {

// The C runtime's file descriptor calls (msvcrt's on Windows, which libxml2 shares).
#if defined(_WIN32)
inline int DupDescriptor(int fd) { return _dup(fd); }
inline int Dup2Descriptor(int fd, int to) { return _dup2(fd, to); }
inline int CloseDescriptor(int fd) { return _close(fd); }
#else
inline int DupDescriptor(int fd) { return dup(fd); }
inline int Dup2Descriptor(int fd, int to) { return dup2(fd, to); }
inline int CloseDescriptor(int fd) { return close(fd); }
#endif

// Collects what is written to file descriptor 2 while it lives, in the named file.
class StderrCapture {
public:
    explicit StderrCapture(const std::string& file)
    {
        std::fflush(stderr);
        mSaved = DupDescriptor(2);
        mFile = std::fopen(file.c_str(), "w+b");
        if (mSaved < 0 || !mFile || Dup2Descriptor(fileno(mFile), 2) < 0)
            ADD_FAILURE() << "standard error is not captured";
    }
    ~StderrCapture() { Text(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Ends the capture (once) and answers what was written.
    std::string Text()
    {
        if (mSaved >= 0) {
            std::fflush(stderr);
            Dup2Descriptor(mSaved, 2);
            CloseDescriptor(mSaved);
            mSaved = -1;
        }
        if (mFile) {
            std::rewind(mFile);
            for (int c; (c = std::fgetc(mFile)) != EOF;)
                mText.push_back(static_cast<char>(c));
            std::fclose(mFile);
            mFile = nullptr;
        }
        return mText;
    }

private:
    int mSaved = -1;
    std::FILE* mFile = nullptr;
    std::string mText;
};

} // namespace SornTest
