// Running a helper executable in a child process with a time bound and a
// memory cap, collecting its standard output, standard error and peak memory.
// POSIX only.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace SornTest {

// Sanitizer runtimes reserve far more address space than any cap allows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif
#else
constexpr bool kUnderSanitizer = false;
#endif

struct ChildLimits {
    std::chrono::seconds time{30};  ///< then the child is killed: a hang detector, not a speed bound
    long addressSpaceMb = 512;      ///< RLIMIT_AS; not set under a sanitizer
    std::string input;              ///< its standard input, then end of file
    /// NAME=value entries added to the environment it inherits.
    std::vector<std::string> environment;
    /// Its standard output a pipe whose reading end is closed, as under `| head -0`.
    bool closedOutput = false;
};

struct ChildOutcome {
    bool started = false;
    bool timedOut = false;
    bool exited = false; ///< ended through exit, not a signal
    int exitCode = -1;
    int signal = 0;
    std::string out;
    std::string err;
    long peakKb = 0; ///< largest resident set
};

/// Runs argv[0] with arguments argv[1...] and waits for its end.
inline ChildOutcome RunChild(const std::vector<std::string>& argv, const ChildLimits& limits = {})
{
    ChildOutcome outcome;
    int out[2], err[2], in[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0)
        return outcome;
    // Small inputs fit the pipe, so they are written before the child starts.
    if (!limits.input.empty() &&
        write(in[1], limits.input.data(), limits.input.size()) != static_cast<ssize_t>(limits.input.size()))
        return outcome;
    close(in[1]);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Built before fork: the child makes only async-signal-safe calls.
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    for (const std::string& entry : limits.environment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (!kUnderSanitizer && limits.addressSpaceMb > 0) {
            const rlim_t bytes = static_cast<rlim_t>(limits.addressSpaceMb) << 20;
            const rlimit cap{bytes, bytes};
            setrlimit(RLIMIT_AS, &cap);
        }
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        execve(args[0], args.data(), environment.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return outcome;
    }
    outcome.started = true;
    if (limits.closedOutput)
        close(out[0]);

    const auto deadline = std::chrono::steady_clock::now() + limits.time;
    pollfd fds[2] = {{limits.closedOutput ? -1 : out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&outcome.out, &outcome.err};
    int open = limits.closedOutput ? 1 : 2;
    while (open > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        if (poll(fds, 2, static_cast<int>(left.count())) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char chunk[4096];
            const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds)
        if (fd.fd >= 0)
            close(fd.fd);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.exitCode = outcome.exited ? WEXITSTATUS(status) : -1;
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    outcome.peakKb = usage.ru_maxrss;
    return outcome;
}

/// Empty when the child ran to a normal end with exit status 0 and nothing on
/// standard error; otherwise how it ended.
inline std::string HowItEnded(const ChildOutcome& outcome, const ChildLimits& limits = {})
{
    if (!outcome.started)
        return "not started";
    if (outcome.timedOut)
        return "still running after " + std::to_string(limits.time.count()) + " s";
    if (!outcome.exited)
        return "ended by signal " + std::to_string(outcome.signal);
    if (outcome.exitCode != 0)
        return "exit status " + std::to_string(outcome.exitCode) + ", standard error: " + outcome.err;
    if (!outcome.err.empty())
        return "standard error: " + outcome.err;
    return std::string();
}

} // namespace SornTest
