#include "tests/support/Probe.h"

namespace SornTest {

Probe& Probe::Get()
{
    static Probe probe = [] {
        Probe fresh;
        fresh.Reset();
        return fresh;
    }();
    return probe;
}

void Probe::Reset()
{
    for (int kind = 0; kind < kKindCount; ++kind) {
        answerAllKeys[kind] = true;
        answeredKeys[kind].clear();
        returnNull[kind] = false;
        getterKeys[kind].clear();
    }
    effectName = "Plain";
    onMaterialCall = nullptr;
    onLightCall = nullptr;
    initializeCalls = 0;
    calls.clear();
    events.clear();
    hookMaps.clear();
}

int Probe::FunctionCalls(Kind kind) const
{
    int count = 0;
    for (const Call& call : calls)
        count += call.kind == kind;
    return count;
}

} // namespace SornTest
