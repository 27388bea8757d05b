#include <windows.h>

#include <climits>

// The compiler guards each function-local static with an int: 0 before the
// first initialisation, then the epoch at which it finished. A thread whose
// own epoch is below the guard asks here; once it has seen the object built,
// its epoch catches up and later passes take the compiler's fast path.
extern "C" {
int _Init_global_epoch = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;
}

namespace {
constexpr int uninitialized = 0;
constexpr int beingInitialized = -1;

// Guards every guard variable of the module and _Init_global_epoch.
SRWLOCK lock = SRWLOCK_INIT;
// Woken when an initialisation finishes or is abandoned by an exception.
CONDITION_VARIABLE settled = CONDITION_VARIABLE_INIT;
} // namespace

// On return the guard is -1 when the calling thread is to build the object.
extern "C" void __cdecl _Init_thread_header(int* guard)
{
    AcquireSRWLockExclusive(&lock);
    while (*guard == beingInitialized)
        SleepConditionVariableSRW(&settled, &lock, INFINITE, 0);
    if (*guard == uninitialized)
        *guard = beingInitialized;
    else
        _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&lock);
}

extern "C" void __cdecl _Init_thread_footer(int* guard)
{
    AcquireSRWLockExclusive(&lock);
    *guard = ++_Init_global_epoch;
    _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&settled);
}

// The constructor threw: the next caller tries again.
extern "C" void __cdecl _Init_thread_abort(int* guard)
{
    AcquireSRWLockExclusive(&lock);
    *guard = uninitialized;
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&settled);
}
