// Runs a scenario once to count the allocations its operation makes (K), then
// K + 1 times with request n failing: once that request alone, once it and
// every later one. Every run must end without an exception and with every
// block of the object model given back.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/CountingAllocator.h"

namespace SornTest {

/// Where a run makes an allocator refuse requests, counted from Arm(). The
/// allocator counts requests and refuses them as CountingAllocator does.
template <class Allocator>
class BasicFailurePoint {
public:
    enum Mode { kNothing, kOne, kOnward };

    BasicFailurePoint(Allocator& allocator, Mode mode, long at) : mAllocator(allocator), mMode(mode), mAt(at) {}

    /// Right before the operation under test.
    void Arm()
    {
        mStart = mAllocator.Requests();
        mFailuresBefore = mAllocator.Failures();
        if (mMode == kOne)
            mAllocator.FailAt(mAt);
        else if (mMode == kOnward)
            mAllocator.FailFrom(mAt);
    }
    /// Right after it: later requests succeed again.
    void Disarm()
    {
        mAllocator.FailNothing();
        mRequests = mAllocator.Requests() - mStart;
        mFailed = mAllocator.Failures() > mFailuresBefore;
    }

    /// Whether the operation had a request refused.
    bool Failed() const { return mFailed; }
    /// Requests the operation made, refused ones included.
    long Requests() const { return mRequests; }
    Mode GetMode() const { return mMode; }
    /// The first request refused, counted from Arm().
    long At() const { return mAt; }
    Allocator& GetAllocator() { return mAllocator; }

private:
    Allocator& mAllocator;
    Mode mMode;
    long mAt;
    long mStart = 0;
    long mFailuresBefore = 0;
    long mRequests = 0;
    bool mFailed = false;
};

/// Failures of the object model's allocator.
using FailurePoint = BasicFailurePoint<CountingAllocator>;

/// Allocation points of one sweep and the runs made over them.
struct SweepFigures {
    long points = 0;
    long runs = 0;
};

/// scenario(BasicFailurePoint<Allocator>&) sets up, calls Arm(), runs the
/// operation, calls Disarm(), checks the outcome and tears down. It runs once
/// cleanly, then 2 * (K + 1) times with failures; each run has an Allocator of
/// its own, whose Live() must be back to 0 at its end.
template <class Allocator = CountingAllocator, class Scenario>
SweepFigures SweepAllocations(const std::string& what, Scenario scenario)
{
    using Point = BasicFailurePoint<Allocator>;
    SweepFigures figures;
    struct Outcome {
        long requests;
        bool failed;
    };
    auto runOnce = [&](typename Point::Mode mode, long at) {
        Allocator allocator;
        Point point(allocator, mode, at);
        try {
            scenario(point);
        } catch (...) {
            ADD_FAILURE() << "an exception left the operation";
        }
        EXPECT_EQ(allocator.Live(), 0) << "every block is given back";
        EXPECT_EQ(allocator.ForeignFrees(), 0) << "no block is freed twice or freed foreign";
        ++figures.runs;
        return Outcome{point.Requests(), point.Failed()};
    };

    SCOPED_TRACE(what);
    const Outcome clean = runOnce(Point::kNothing, 0);
    figures.points = clean.requests;
    EXPECT_GT(figures.points, 0) << "the operation allocates";
    EXPECT_FALSE(clean.failed);
    for (const typename Point::Mode mode : {Point::kOne, Point::kOnward}) {
        for (long at = 0; at <= figures.points; ++at) {
            SCOPED_TRACE((mode == Point::kOne ? "only request " : "every request from ") + std::to_string(at));
            EXPECT_EQ(runOnce(mode, at).failed, at < figures.points) << "the clean run's count is exact";
        }
    }
    std::printf("[  SWEEP   ] %s: %ld allocation points, %ld runs\n", what.c_str(), figures.points, figures.runs);
    return figures;
}

} // namespace SornTest
