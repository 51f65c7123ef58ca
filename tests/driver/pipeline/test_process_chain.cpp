// The chain itself: building from stage lists, pass-through, stage results, buffer
// reuse and how a failed stage fails the chain.

#include <cstdint>
#include <cstring>

#include "driver/support/status_codes.h"
#include "tests/driver/pipeline/stage_runner.h"

namespace {

// With no stages there is nothing to write a result into, so the chain hands back the caller's own
// pointer and size. The check compares addresses, not bytes: the output here lives only as long as
// the input does.
TEST(ProcessChain, EmptyListPassesTheInputThrough)
{
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(0, nullptr));
    ASSERT_TRUE(chain.Reset());
    const Bytes input = {1, 2, 3};
    const BYTE* pOut = nullptr;
    DWORD dwSize = 0;
    ASSERT_TRUE(chain.Process(input.data(), 3, &pOut, &dwSize));
    EXPECT_EQ(pOut, input.data());
    EXPECT_EQ(dwSize, 3u);
}

// The bad id sits behind a valid entry, so a good start must not save the list. After the failed
// Initialize, Process has to refuse as well, although its 8 bytes are one whole line of 8 pixels.
TEST(ProcessChain, IdsOutsideTheTableFailWithParameterError)
{
    const CImageProcess_Parameter_Pixel pixel{8};
    for (DWORD id : {0u, 1u, 7u, 24u, 25u, 27u, 36u, 0xFFFFu}) {
        const CImageProcess_InitializeParameter list[2] = {{IMAGE_PROCESS_NO_PROCESSING, &pixel}, {id, &pixel}};
        CImageProcess chain;
        EXPECT_FALSE(chain.Initialize(2, list)) << id;
        EXPECT_EQ(chain.lLastError, -MOKU_PARAMETER_CHECK_ERROR) << id;
        const BYTE* pOut = nullptr;
        // Starts at 1 so that the zero expected below can only come from Process clearing it.
        DWORD dwSize = 1;
        EXPECT_FALSE(chain.Process(reinterpret_cast<const BYTE*>("abcdefgh"), 8, &pOut, &dwSize));
        EXPECT_EQ(dwSize, 0u);
    }
}

// Colour to gray, then a threshold: each stage's result is kept for the debug dumps.
TEST(ProcessChain, StagesRunInListOrderAndKeepTheirResults)
{
    CImageProcess_Parameter_C24ToG8 gray{};
    gray.Pixel = 8;
    gray.ColorFilter = 2;
    CImageProcess_Parameter_G8ToLineart lineart{8, 100};
    const CImageProcess_InitializeParameter list[2] = {{IMAGE_PROCESS_C24_TO_G8, &gray},
                                                       {IMAGE_PROCESS_G8_TO_LINEART, &lineart}};
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(2, list));
    // The chain copied the records: later changes to the caller's storage do not count.
    gray.ColorFilter = 1;
    lineart.bThreshold = 0;

    // Red is 255 - g and blue a constant 9, so a wrong channel shows. Had the chain kept pointers
    // to the changed records, it would threshold red at 0: only the pixel with green 255 has red
    // 0, giving 0x10 instead of 0xCA.
    Bytes input;
    const BYTE greens[8] = {0, 100, 101, 255, 50, 150, 100, 200};
    for (BYTE g : greens)
        input.insert(input.end(), {BYTE(255 - g), g, 9});
    ASSERT_TRUE(chain.Reset());
    const BYTE* pOut = nullptr;
    DWORD dwSize = 0;
    ASSERT_TRUE(chain.Process(input.data(), DWORD(input.size()), &pOut, &dwSize));
    // Eight colour pixels, 24 bytes, become 8 gray bytes and then 8 bits, hence one byte.
    ASSERT_EQ(dwSize, 1u);
    EXPECT_EQ(pOut[0], 0xCA);  // black where green <= 100: 1 1 0 0 1 0 1 0

    const BYTE* pStage = nullptr;
    DWORD dwStage = 0;
    ASSERT_TRUE(chain.GetStageResult(0, &dwStage, &pStage));
    EXPECT_EQ(Bytes(pStage, pStage + dwStage), Bytes(greens, greens + 8));
    ASSERT_TRUE(chain.GetStageResult(1, &dwStage, &pStage));
    // The last stage's result is the chain's output itself, the same address and not a copy.
    EXPECT_EQ(pStage, pOut);
    // An index equal to the stage count fails and clears both outputs, so no pointer from the
    // previous query survives.
    EXPECT_FALSE(chain.GetStageResult(2, &dwStage, &pStage));
    EXPECT_EQ(dwStage, 0u);
    EXPECT_EQ(pStage, nullptr);
}

// Runs 10, 1000 and then 5 bytes through one stage. The third call returns the address of the
// second, so a result is good only until the next Process, which may overwrite it.
TEST(ProcessChain, OutputBufferGrowsAlignedAndIsReusedForSmallerInput)
{
    const CImageProcess_Parameter_Pixel pixel{1};
    StageRunner runner(IMAGE_PROCESS_NO_PROCESSING, pixel);
    ASSERT_TRUE(runner.blInitialized);
    const BYTE* pOut = nullptr;
    DWORD dwSize = 0;
    const Bytes small = PatternPage(10), large = PatternPage(1000), smaller = PatternPage(5, 3);

    ASSERT_TRUE(runner.chain.Process(small.data(), 10, &pOut, &dwSize));
    ASSERT_TRUE(runner.chain.Process(large.data(), 1000, &pOut, &dwSize));
    const BYTE* pLarge = pOut;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pLarge) % 16, 0u);
    EXPECT_EQ(Bytes(pOut, pOut + dwSize), large);

    ASSERT_TRUE(runner.chain.Process(smaller.data(), 5, &pOut, &dwSize));
    EXPECT_EQ(pOut, pLarge);
    EXPECT_EQ(Bytes(pOut, pOut + dwSize), smaller);
}

// A stage whose output cannot be allocated fails the chain with -2006, and keeps failing
// at that stage on every later call, also for inputs it could have handled.
TEST(ProcessChain, FailedStageStaysFailed)
{
    const CImageProcess_Parameter_Pixel pixel{2};
    // The line width would be 2 + 0xFFFFFF00 + 0xFF = 0x100000001, one past what 32 bits hold plus
    // one; cut to 32 bits it would be 1 and look easy to allocate. Initialize still accepts the
    // record, so the failure appears in Process.
    const CImageProcess_Parameter_LeftRightPadding padding{2, 0xFFFFFF00u, 0xFFu, 0};
    const CImageProcess_InitializeParameter list[3] = {{IMAGE_PROCESS_NO_PROCESSING, &pixel},
                                                       {IMAGE_PROCESS_LEFT_RIGHT_PADDING, &padding},
                                                       {IMAGE_PROCESS_NO_PROCESSING, &pixel}};
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(3, list));
    ASSERT_TRUE(chain.Reset());
    const Bytes input = {1, 2, 3, 4};
    const BYTE* pOut = input.data();
    DWORD dwSize = 1;
    EXPECT_FALSE(chain.Process(input.data(), 4, &pOut, &dwSize));
    EXPECT_EQ(chain.lLastError, -MOKU_ALLOCATE_MEMORY_FAILED);
    EXPECT_EQ(pOut, nullptr);
    EXPECT_EQ(dwSize, 0u);

    const BYTE* pStage = nullptr;
    DWORD dwStage = 5;
    // Stage 0 ran before the failure, so its result stays readable, while the failed stage reports
    // none and a size of 0.
    EXPECT_TRUE(chain.GetStageResult(0, &dwStage, &pStage));
    EXPECT_FALSE(chain.GetStageResult(1, &dwStage, &pStage));
    EXPECT_EQ(dwStage, 0u);

    // Cleared so that the code seen next must be set by the second call. That call passes 0 bytes,
    // and Reset afterwards does not lift the failure either.
    chain.lLastError = 0;
    EXPECT_FALSE(chain.Process(input.data(), 0, &pOut, &dwSize));
    EXPECT_EQ(chain.lLastError, -MOKU_ALLOCATE_MEMORY_FAILED);
    EXPECT_FALSE(chain.Reset());
}

// A stage whose Init fails stops the build there; the chain then refuses to run.
TEST(ProcessChain, InitFailureStopsTheBuild)
{
    const CImageProcess_Parameter_Pixel pixel{4};
    CImageProcess_Parameter_NearestScale scale{};
    scale.dwSrcWidth = scale.dwDestWidth = 4;
    scale.dwBitsPerPixel = 8;  // no page lengths and no rate fraction: nothing to scale by
    const CImageProcess_InitializeParameter list[3] = {{IMAGE_PROCESS_NO_PROCESSING, &pixel},
                                                       {IMAGE_PROCESS_NEAREST_SCALE, &scale},
                                                       {IMAGE_PROCESS_NO_PROCESSING, &pixel}};
    CImageProcess chain;
    EXPECT_FALSE(chain.Initialize(3, list));
    EXPECT_EQ(chain.lLastError, -MOKU_PARAMETER_CHECK_ERROR);
    EXPECT_FALSE(chain.Reset());
    const BYTE* pOut = nullptr;
    DWORD dwSize = 0;
    // Four 8-bit pixels fill one line, so the refusal comes from the failed build and not from the
    // input's size.
    const Bytes input(4, 1);
    EXPECT_FALSE(chain.Process(input.data(), 4, &pOut, &dwSize));
}

// Initialize on a built chain must drop the old stage, not append to it. With both in place, the
// 200s would first shrink to one byte of white bits; the 16 bytes of 200 show that widening ran
// alone.
TEST(ProcessChain, RebuildReplacesTheStages)
{
    const CImageProcess_Parameter_G8ToLineart lineart{8, 127};
    const CImageProcess_Parameter_Pixel pixel{8};
    CImageProcess_InitializeParameter request{IMAGE_PROCESS_G8_TO_LINEART, &lineart};
    CImageProcess chain;
    ASSERT_TRUE(chain.Initialize(1, &request));
    request = {IMAGE_PROCESS_G8_TO_G16, &pixel};
    ASSERT_TRUE(chain.Initialize(1, &request));
    EXPECT_EQ(chain.dwStageCount, 1u);
    const Bytes input(8, 200);
    const BYTE* pOut = nullptr;
    DWORD dwSize = 0;
    ASSERT_TRUE(chain.Process(input.data(), 8, &pOut, &dwSize));
    EXPECT_EQ(Bytes(pOut, pOut + dwSize), Bytes(16, 200));
}

} // namespace
