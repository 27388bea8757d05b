// The fault layer of the test interposer (FaultInjection.cpp): which call of
// the file system or the loader fails, and a log of the calls made. Shared by
// the interposer's sources only; nothing of the product includes it.
#pragma once

namespace SornFault {

/// What a call acts on, as the log and a chosen target name it: a path as the
/// caller gave it, or an open descriptor (its path as procfs names it).
struct Target {
    const char* path = nullptr;
    int fd = -1;
};

inline Target OfPath(const char* path) { return {path, -1}; }
inline Target OfDescriptor(int fd) { return {nullptr, fd}; }
/// A name opened relative to a folder's descriptor; AT_FDCWD and absolute
/// names are logged as the path they are.
Target OfName(int folder, const char* name);

/// What becomes of one call.
enum class Verdict {
    Pass,  ///< made as asked
    Fail,  ///< not made (close and closedir: made): it answers failure, errno set to the chosen error
    Short, ///< a read: made for fewer bytes than asked (half, at least one)
};

/// The verdict on this call of call (its canonical name: "stat", "open", ...)
/// on target; counts and logs the call as the environment asks. Only a read
/// (read, pread) is ever Short.
Verdict Judge(const char* call, Target target, bool isRead = false);

/// Judge for a call that is not a read: whether it fails.
inline bool Fails(const char* call, Target target) { return Judge(call, target) == Verdict::Fail; }

} // namespace SornFault
