// The Windows parts of the OS layer and the stand-ins' file readers with their
// system calls failing in turn.
// There is no preload to stand in for kernel32 on Windows, so this program
// patches its own import table: its copy of the OS layer (linked in, as every
// library of the tree links its own) then calls the wrappers below, which
// count the watched calls and fail the chosen one with a chosen error, or make
// the chosen ReadFile come back short. Each operation runs once to count its
// calls, then once per call failing with each error. Every run must answer
// as the run without a fault did, or fail saying which call failed with which
// error (where the operation notes a call at all); leave no handle open; and
// the run after it, without a fault, answers as usual.
// The libraries' own copies and the host are not patched: what they add to
// this layer is their messages, which the Linux sweep (FaultSweepTest) checks.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "KelSorn/os/DynamicLibrary.h"
#include "KelSorn/os/Path.h"
#include "KelSorn/os/RegularFile.h"
#include "standins/files/FileReading.h"
#include "tests/support/BuildTree.h"
#include "tests/support/ImportTable.h"
#include "tests/support/TempFolder.h"

namespace {

using Kel::Native::FileFault;
using Kel::Native::SystemError;

// The call that is made to fail: the at-th watched call (from 1), with error;
// with a short read, the at-th ReadFile reads half of what it was asked.
std::atomic<long> gCalls{0};
long gFailAt = 0;
DWORD gError = 0;
bool gShortRead = false;
const char* gFailed = nullptr; // the call that was made to fail, if one was
std::atomic<long> gOpened{0};  // handles CreateFileW gave
std::atomic<long> gClosed{0};  // handles closed

// Whether this call of name is the one to fail; counts it.
bool Fails(const char* name)
{
    if (++gCalls != gFailAt || gShortRead)
        return false;
    gFailed = name;
    SetLastError(gError);
    return true;
}

// The watched functions, each the original behind its wrapper.
decltype(&CreateFileW) gCreateFileW;
decltype(&ReadFile) gReadFile;
decltype(&GetFileAttributesW) gGetFileAttributesW;
decltype(&GetFullPathNameW) gGetFullPathNameW;
decltype(&GetFinalPathNameByHandleW) gGetFinalPathNameByHandleW;
decltype(&GetFileType) gGetFileType;
decltype(&GetFileInformationByHandle) gGetFileInformationByHandle;
decltype(&GetFileSizeEx) gGetFileSizeEx;
decltype(&LoadLibraryExW) gLoadLibraryExW;
decltype(&GetModuleFileNameW) gGetModuleFileNameW;
decltype(&CloseHandle) gCloseHandle;

HANDLE WINAPI FailingCreateFileW(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                 DWORD disposition, DWORD flags, HANDLE pattern)
{
    if (Fails("CreateFileW"))
        return INVALID_HANDLE_VALUE;
    const HANDLE file = gCreateFileW(name, access, share, security, disposition, flags, pattern);
    if (file != INVALID_HANDLE_VALUE)
        ++gOpened;
    return file;
}

// Counts the handles closed; never fails (a handle is gone whatever it answers).
BOOL WINAPI CountingCloseHandle(HANDLE handle)
{
    const BOOL closed = gCloseHandle(handle);
    if (closed)
        ++gClosed;
    return closed;
}

BOOL WINAPI FailingReadFile(HANDLE file, LPVOID into, DWORD count, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (Fails("ReadFile"))
        return FALSE;
    const bool shorter = gShortRead && gCalls == gFailAt && count > 1;
    if (shorter)
        gFailed = "ReadFile";
    return gReadFile(file, into, shorter ? count / 2 : count, read, overlapped);
}

DWORD WINAPI FailingGetFileAttributesW(LPCWSTR name)
{
    return Fails("GetFileAttributesW") ? INVALID_FILE_ATTRIBUTES : gGetFileAttributesW(name);
}

DWORD WINAPI FailingGetFullPathNameW(LPCWSTR name, DWORD size, LPWSTR into, LPWSTR* part)
{
    return Fails("GetFullPathNameW") ? 0 : gGetFullPathNameW(name, size, into, part);
}

DWORD WINAPI FailingGetFinalPathNameByHandleW(HANDLE file, LPWSTR into, DWORD size, DWORD flags)
{
    return Fails("GetFinalPathNameByHandleW") ? 0 : gGetFinalPathNameByHandleW(file, into, size, flags);
}

DWORD WINAPI FailingGetFileType(HANDLE file) { return Fails("GetFileType") ? FILE_TYPE_UNKNOWN : gGetFileType(file); }

BOOL WINAPI FailingGetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    return Fails("GetFileInformationByHandle") ? FALSE : gGetFileInformationByHandle(file, information);
}

BOOL WINAPI FailingGetFileSizeEx(HANDLE file, PLARGE_INTEGER size)
{
    return Fails("GetFileSizeEx") ? FALSE : gGetFileSizeEx(file, size);
}

HMODULE WINAPI FailingLoadLibraryExW(LPCWSTR name, HANDLE reserved, DWORD flags)
{
    return Fails("LoadLibraryExW") ? nullptr : gLoadLibraryExW(name, reserved, flags);
}

DWORD WINAPI FailingGetModuleFileNameW(HMODULE module, LPWSTR into, DWORD size)
{
    return Fails("GetModuleFileNameW") ? 0 : gGetModuleFileNameW(module, into, size);
}

// Points this program's import of function from kernel32 at replacement and
// answers what it pointed at; null when the program does not import it.
void* PatchImport(const char* function, void* replacement)
{
    return SornTest::PatchImport(GetModuleHandleW(nullptr), "kernel32.dll", function, replacement);
}

template <class Function>
void Watch(const char* name, Function& original, Function replacement)
{
    original = reinterpret_cast<Function>(PatchImport(name, reinterpret_cast<void*>(replacement)));
}

// The watched calls this program imports, patched once for the whole test.
std::vector<std::string> WatchImports()
{
    Watch("CreateFileW", gCreateFileW, &FailingCreateFileW);
    Watch("ReadFile", gReadFile, &FailingReadFile);
    Watch("GetFileAttributesW", gGetFileAttributesW, &FailingGetFileAttributesW);
    Watch("GetFullPathNameW", gGetFullPathNameW, &FailingGetFullPathNameW);
    Watch("GetFinalPathNameByHandleW", gGetFinalPathNameByHandleW, &FailingGetFinalPathNameByHandleW);
    Watch("GetFileType", gGetFileType, &FailingGetFileType);
    Watch("GetFileInformationByHandle", gGetFileInformationByHandle, &FailingGetFileInformationByHandle);
    Watch("GetFileSizeEx", gGetFileSizeEx, &FailingGetFileSizeEx);
    Watch("LoadLibraryExW", gLoadLibraryExW, &FailingLoadLibraryExW);
    Watch("GetModuleFileNameW", gGetModuleFileNameW, &FailingGetModuleFileNameW);
    Watch("CloseHandle", gCloseHandle, &CountingCloseHandle);
    std::vector<std::string> missing;
    const std::pair<const char*, const void*> watched[] = {
        {"CreateFileW", reinterpret_cast<const void*>(gCreateFileW)},
        {"ReadFile", reinterpret_cast<const void*>(gReadFile)},
        {"GetFileAttributesW", reinterpret_cast<const void*>(gGetFileAttributesW)},
        {"GetFullPathNameW", reinterpret_cast<const void*>(gGetFullPathNameW)},
        {"GetFinalPathNameByHandleW", reinterpret_cast<const void*>(gGetFinalPathNameByHandleW)},
        {"GetFileType", reinterpret_cast<const void*>(gGetFileType)},
        {"GetFileInformationByHandle", reinterpret_cast<const void*>(gGetFileInformationByHandle)},
        {"GetFileSizeEx", reinterpret_cast<const void*>(gGetFileSizeEx)},
        {"LoadLibraryExW", reinterpret_cast<const void*>(gLoadLibraryExW)},
        {"GetModuleFileNameW", reinterpret_cast<const void*>(gGetModuleFileNameW)},
        {"CloseHandle", reinterpret_cast<const void*>(gCloseHandle)}};
    for (const auto& [name, original] : watched)
        if (!original)
            missing.push_back(name);
    return missing;
}

/// What one operation answered, as text to compare, and the call it noted.
struct Answer {
    std::string text;
    SystemError noted;
    bool failed = false; // it answered a failure
};

// The file handles the layer holds open: those CreateFileW gave less those it
// closed (Wine's GetProcessHandleCount counts nothing).
long OpenHandles() { return gOpened - gClosed; }

/// Runs operation with the at-th watched call failing with error (0: none).
Answer RunFailing(const std::function<Answer()>& operation, long at, DWORD error, bool shortRead, long* calls = nullptr)
{
    gCalls = 0;
    gFailed = nullptr;
    gFailAt = at;
    gError = error;
    gShortRead = shortRead;
    const Answer answer = operation();
    gFailAt = 0;
    if (calls)
        *calls = gCalls;
    return answer;
}

const char* FaultName(FileFault fault)
{
    switch (fault) {
    case FileFault::None:
        return "None";
    case FileFault::Missing:
        return "Missing";
    case FileFault::Loop:
        return "Loop";
    case FileFault::Outside:
        return "Outside";
    case FileFault::NotRegular:
        return "NotRegular";
    case FileFault::TooLarge:
        return "TooLarge";
    case FileFault::Unreadable:
        return "Unreadable";
    }
    return "?";
}

// Calls whose failure the layer reads as an answer about the path rather than
// noting it: GetFullPathNameW (the path is refused), GetFileAttributesW (no
// file, or only whether a path that would not open is a folder).
bool NotedWhenFailed(const char* call)
{
    return std::strcmp(call, "GetFullPathNameW") != 0 && std::strcmp(call, "GetFileAttributesW") != 0;
}

TEST(WindowsFaultTest, EachCallFailingInTurn)
{
    const std::vector<std::string> missing = WatchImports();
    ASSERT_TRUE(missing.empty()) << "not imported by this program: " << missing.front();

    SornTest::TempFolder folder;
    folder.Write("description.asset", std::string(40000, 'x')); // three reads of 16 KiB
    std::string root;
    ASSERT_EQ(Kel::Native::ResolvePath(folder.Path(), root), FileFault::None);
    const std::string file = root + "\\description.asset";
    const std::string library = SornTest::InBin("KelTarvo-2_7.dll");

    struct Operation {
        const char* what;
        std::function<Answer()> run;
    };
    const auto fileAnswer = [](FileFault fault, const std::string& bytes, const SystemError& noted) {
        return Answer{std::string(FaultName(fault)) + " " + std::to_string(bytes.size()), noted, fault != FileFault::None};
    };
    const std::vector<Operation> operations = {
        {"ResolvePath",
         [&] {
             std::string resolved;
             SystemError noted;
             const FileFault fault = Kel::Native::ResolvePath(file, resolved, &noted);
             return fileAnswer(fault, resolved, noted);
         }},
        {"ReadRegularFileBelow",
         [&] {
             std::string bytes;
             SystemError noted;
             const FileFault fault = Kel::Native::ReadRegularFileBelow(root, file, 1 << 20, bytes, &noted);
             return fileAnswer(fault, bytes, noted);
         }},
        {"ScanRegularFile",
         [&] {
             struct Count final : Kel::Native::ByteSink {
                 std::size_t bytes = 0;
                 bool Take(const char*, std::size_t count) noexcept override
                 {
                     bytes += count;
                     return true;
                 }
             } sink;
             const bool scanned = Kel::Native::ScanRegularFile(file.c_str(), 1 << 20, sink);
             return Answer{std::to_string(scanned) + " " + std::to_string(sink.bytes), {}, !scanned};
         }},
        {"OpenLibrary",
         [&] {
             std::string reason;
             bool isFile = false;
             void* const loaded = Kel::Native::OpenLibrary(library, &reason, &isFile);
             return Answer{std::string(loaded ? "loaded" : "not loaded: " + reason) + (isFile ? ", a file" : ""),
                           {},
                           !loaded};
         }},
        {"IsRegularFile",
         [&] {
             const bool regular = Kel::Native::IsRegularFile(file);
             return Answer{regular ? "a regular file" : "none", {}, !regular};
         }},
        {"ExecutablePath",
         [&] {
             SystemError noted;
             const std::string path = Kel::Native::ExecutablePath(&noted);
             return Answer{path, noted, path.empty()};
         }},
    };
    const struct {
        const char* name;
        DWORD number;
    } errors[] = {{"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
                  {"ERROR_NOT_ENOUGH_MEMORY", ERROR_NOT_ENOUGH_MEMORY},
                  {"ERROR_TOO_MANY_OPEN_FILES", ERROR_TOO_MANY_OPEN_FILES},
                  {"ERROR_IO_DEVICE", ERROR_IO_DEVICE},
                  {"short", 0}};
    long runs = 0;
    long unchanged = 0;
    std::set<std::string> failedCalls; // each watched call failed at least once
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.what);
        long calls = 0;
        const Answer usual = RunFailing(operation.run, 0, 0, false, &calls);
        ASSERT_FALSE(usual.failed) << usual.text;
        ASSERT_GT(calls, 0) << "no watched call made";
        for (long at = 1; at <= calls; ++at) {
            for (const auto& error : errors) {
                const bool shortRead = error.number == 0;
                const long handles = OpenHandles();
                const Answer answer = RunFailing(operation.run, at, error.number, shortRead);
                const char* const failed = gFailed;
                ++runs;
                const std::string where = "call " + std::to_string(at) + " (" + (failed ? failed : "none") +
                                          ") with " + error.name + ": " + answer.text;
                EXPECT_EQ(OpenHandles(), handles) << where;
                EXPECT_EQ(RunFailing(operation.run, 0, 0, false).text, usual.text) << "the next run, after " << where;
                if (failed)
                    failedCalls.insert(failed);
                if (!failed || shortRead) {
                    EXPECT_EQ(answer.text, usual.text) << where;
                    unchanged += answer.text == usual.text;
                    continue;
                }
                if (answer.text == usual.text) {
                    ++unchanged; // made good by the operation (a look answered again)
                    continue;
                }
                EXPECT_TRUE(answer.failed) << where;
                if (answer.noted.call || NotedWhenFailed(failed)) {
                    // What it noted is the call that failed, with its error; operations that note nothing are
                    // the loader's (its reason) and the scan's (a bool).
                    if (operation.what != std::string("OpenLibrary") && operation.what != std::string("ScanRegularFile")) {
                        EXPECT_STREQ(answer.noted.call ? answer.noted.call : "(none)", failed) << where;
                        EXPECT_EQ(answer.noted.number, static_cast<int>(error.number)) << where;
                    }
                }
            }
        }
    }
    EXPECT_GT(gOpened.load(), 0) << "no handle was counted: CreateFileW was not patched";
    std::cout << runs << " runs, " << unchanged << " unchanged, " << runs - unchanged << " failing as they must\n";
    for (const char* call : {"CreateFileW", "ReadFile", "GetFileAttributesW", "GetFullPathNameW",
                             "GetFinalPathNameByHandleW", "GetFileType", "GetFileInformationByHandle", "GetFileSizeEx",
                             "LoadLibraryExW", "GetModuleFileNameW"})
        EXPECT_EQ(failedCalls.count(call), 1u) << call << " never failed: the import table was not patched";
}

} // namespace
