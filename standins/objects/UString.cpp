#include "KelSorn/platform/objects/UString.h"

#include "standins/objects/UStringCounters.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kel {
namespace Objects {

// Process-wide table of interned texts, with how often each was asked for;
// handles are never freed.
class UStringTable {
public:
    UString* Intern(const wchar_t* text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        Interned& interned = mHandles[text];
        ++interned.calls;
        if (!interned.handle)
            interned.handle.reset(new UString(mHandles.find(text)->first.c_str()));
        return interned.handle.get();
    }

    long Calls(const wchar_t* text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto found = mHandles.find(text);
        return found == mHandles.end() ? 0 : found->second.calls;
    }

private:
    struct Interned {
        std::unique_ptr<UString> handle;
        long calls = 0;
    };
    std::mutex mMutex; // guards mHandles
    std::unordered_map<std::wstring, Interned> mHandles; // nodes never move: handles view their keys
};

namespace {

// Deliberately leaked: handles must outlive every static destructor.
UStringTable& Table()
{
    static UStringTable* const table = new UStringTable;
    return *table;
}

} // namespace

UString* Intern(const wchar_t* text) { return text ? Table().Intern(text) : nullptr; }

long InternCalls(const wchar_t* text) { return text ? Table().Calls(text) : 0; }

} // namespace Objects
} // namespace Kel
