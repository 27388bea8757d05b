/*
 * Holds the one process-wide record that tests steer and plug-ins write to, built on first use and
 * returned to its defaults by Reset.
 */
#include "tests/support/Probe.h"

namespace SornTest {

Probe& Probe::Get()
{
    static Probe* const probe = [] {
        Probe* fresh = new Probe; // never destroyed: plug-ins may record until the process ends
        // Switches answerAllKeys on, which its declaration leaves unset.
        fresh->Reset();
        return fresh;
    }();
    return *probe;
}

// Wipes steering too, so set it after UseModule, which calls this. Does not take the mutex.
void Probe::Reset()
{
    answerAllKeys.values.fill(true);
    answeredKeys = {};
    returnNull = {};
    getterKeys = {};
    effectName = "Plain";
    onInitialize = nullptr;
    onMaterialCall = nullptr;
    onHook = nullptr;
    textureAssets.clear();
    onLightCall = nullptr;
    initializeCalls = 0;
    calls.clear();
    events.clear();
    hookCalls.clear();
    texturesMade.clear();
    heldMap = nullptr;
}

// Scans calls afresh, adding 1 per match: two matches among three calls give 2.
int Probe::FunctionCalls(Kind kind) const
{
    int count = 0;
    for (const Call& call : calls)
        count += call.kind == kind;
    return count;
}

} // namespace SornTest
