// What the scripted job steps of this test program do and how often they ran.
#pragma once

#include <atomic>

struct JobStepScript {
    bool blStartJobSucceeds = true;
    long lStartJobStatus = 0;
    bool blEndPageEndsJob = false;
    bool blEndPageReportsMultifeed = false;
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
        nStartJob = nStartPage = nEndPage = nEndJob = 0;
        nDeliveryThreads = 0;
    }
};

extern JobStepScript gJobSteps;
