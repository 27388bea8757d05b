// Every heap block the library's own code takes comes from the object model's
// allocator: through every public call, the global heap sees no block asked
// for by the library's code, while the object model sees the library's own.
#include <gtest/gtest.h>

#include "standins/assets/Asset.h"
#include "tests/support/CountingAllocator.h"
#include "tests/support/EveryPublicCall.h"
#include "tests/support/LibraryHeap.h"
#include "KelSorn/translator/KelSorn.h"

namespace {

using SornTest::EveryPublicCall;
namespace LibraryHeap = SornTest::LibraryHeap;

TEST(LibraryHeapTest, EveryPublicCallTakesItsBlocksFromTheObjectModel)
{
    if (!LibraryHeap::InUse())
        GTEST_SKIP() << "this program's operator new is not in use (a memory checker replaced it)";
    // The count holds what it claims: the asset library's copy of a long root is seen.
    LibraryHeap::Count(reinterpret_cast<const void*>(&norvane::platform::assets::Library::SetRoot));
    norvane::platform::assets::Library::SetRoot("/" + EveryPublicCall::kLongKey);
    ASSERT_GT(LibraryHeap::Stop().blocks, 0) << "the asset library's own block";

    EveryPublicCall calls;
    SornTest::CountingAllocator objectModel;
    LibraryHeap::Count(reinterpret_cast<const void*>(&Kel::Sorn::GetImplementation));
    const EveryPublicCall::Answers answers = calls.Run();
    const LibraryHeap::Counted counted = LibraryHeap::Stop();

    EXPECT_TRUE(answers.found);
    EXPECT_EQ(answers.tag, EveryPublicCall::kLongKey);
    EXPECT_TRUE(answers.translated) << "every kind translated, with and without the toolkit";
    EXPECT_EQ(Kel::Tarvo::Recorder::Recorded().materialCalls, 1) << "the toolkit was bound and used";
    EXPECT_EQ(counted.blocks, 0) << counted.bytes << " bytes of global heap asked for by the library's code";
    EXPECT_GT(objectModel.Allocations(), 0) << "the library's own blocks: registry, module record, caches, map";
    EXPECT_EQ(objectModel.Live(), 0);
}

} // namespace
