// The record of one loaded copy of the stand-in toolkit: copies of the library
// loaded from different files each keep a record of their own.
#pragma once
#include <gtest/gtest.h>

#include "KelSorn/os/DynamicLibrary.h"
#include "standins/tarvo/Recorder.h"

namespace SornTest {

/// What the stand-in toolkit loaded as library was handed; an empty record, and a failure, for any other library.
inline Kel::Tarvo::Recorder::Record RecordOf(void* library)
{
    using Recorded = Kel::Tarvo::Recorder::Record (*)();
#if defined(_MSC_VER)
    constexpr const char* kRecorded = "?Recorded@Recorder@Tarvo@Kel@@YA?AURecord@123@XZ";
#else
    constexpr const char* kRecorded = "_ZN3Kel5Tarvo8Recorder8RecordedEv";
#endif
    const auto recorded = Kel::Native::FunctionAt<Recorded>(Kel::Native::FindSymbol(library, kRecorded));
    EXPECT_NE(recorded, nullptr) << "not the stand-in toolkit";
    return recorded ? recorded() : Kel::Tarvo::Recorder::Record();
}

} // namespace SornTest
