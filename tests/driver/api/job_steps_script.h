// What the scripted job steps of this test program do and how often they ran.
#pragma once

#include <atomic>

struct JobStepScript {
    bool blStartJobSucceeds = true;
    long lStartJobStatus = 0;
    bool blEndPageEndsJob = false;
    bool blEndPageReportsMultifeed = false;
    // The page end stands in for a release the device never answers: it waits for the
    // job's cancel (at most 10 s) and tells whether the cancel came.
    std::atomic<bool> blEndPageWaitsForCancel{false};
    std::atomic<bool> blEndPageWaiting{false};
    std::atomic<bool> blEndPageSawCancel{false};
    int nStartJob = 0;
    int nStartPage = 0;
    int nEndPage = 0;
    int nEndJob = 0;
    std::atomic<int> nDeliveryThreads{0};

    void Reset()
    {
        blStartJobSucceeds = true;
        lStartJobStatus = 0;
        blEndPageEndsJob = blEndPageReportsMultifeed = false;
        blEndPageWaitsForCancel = blEndPageWaiting = blEndPageSawCancel = false;
        nStartJob = nStartPage = nEndPage = nEndJob = 0;
        nDeliveryThreads = 0;
    }
};

extern JobStepScript gJobSteps;
