// Collecting what a test's own process writes to its standard error.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

namespace SornTest {

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        mSaved = dup(2);
        mFile = std::tmpfile();
        if (mSaved >= 0 && mFile)
            dup2(fileno(mFile), 2);
    }
    ~StderrCapture() { Text(); }

    /// Ends the capture (once) and answers what was written.
    std::string Text()
    {
        if (mSaved >= 0) {
            std::fflush(stderr);
            dup2(mSaved, 2);
            close(mSaved);
            mSaved = -1;
            if (mFile) {
                std::rewind(mFile);
                for (int c; (c = std::fgetc(mFile)) != EOF;)
                    mText.push_back(static_cast<char>(c));
                std::fclose(mFile);
                mFile = nullptr;
            }
        }
        return mText;
    }

private:
    int mSaved = -1;
    std::FILE* mFile = nullptr;
    std::string mText;
};

} // namespace SornTest
