// Counting the opens this process makes of one file, whichever library makes
// them. A program that links OpenWatch.cpp defines open() and its kin, and the
// dynamic linker binds every library's calls of them to the program's own
// definitions, which count an open of the watched file and pass every open on
// to the C library. Linux only: SORN_TEST_WATCHES_OPENS tells where it is built.
#pragma once
#include <string>

namespace SornTest {

/// Counts the opens of one file while it lives; one watch at a time.
class OpenWatch {
public:
    /// Watches the file that path names now, links followed; an empty path, or
    /// one that names nothing, watches nothing.
    explicit OpenWatch(const std::string& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool Watching() const { return mWatching; }
    /// Attempts to open the file, by any name, since the watch began.
    int Opens() const;

private:
    bool mWatching = false;
};

} // namespace SornTest
