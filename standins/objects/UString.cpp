#include "platform/objects/UString.h"

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kel {
namespace Objects {

// Process-wide table of interned texts; handles are never freed.
class UStringTable {
public:
    UString* Intern(const wchar_t* text)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mHandles.find(text);
        if (found != mHandles.end())
            return found->second.get();
        auto inserted = mHandles.emplace(text, nullptr).first;
        inserted->second.reset(new UString(inserted->first.c_str()));
        return inserted->second.get();
    }

private:
    std::mutex mMutex; // guards mHandles
    std::unordered_map<std::wstring, std::unique_ptr<UString>> mHandles;
};

UString* Intern(const wchar_t* text)
{
    if (!text)
        return nullptr;
    // Deliberately leaked: handles must outlive every static destructor.
    static UStringTable* table = new UStringTable;
    return table->Intern(text);
}

} // namespace Objects
} // namespace Kel
