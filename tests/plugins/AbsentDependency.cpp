// The one function of a library that a test module depends on and that its
// folder lacks at run time.
#if defined(_WIN32)
#define ABSENT_API extern "C" __declspec(dllexport)
#else
#define ABSENT_API extern "C" __attribute__((visibility("default")))
#endif

ABSENT_API bool SornTestAbsentDependencyAnswer() { return true; }
