// The crop and deskew engines' state around a JPEG crop call that runs the strip-wise
// engine on its page: the engine's calls succeed and change what it keeps for the side's
// next page, so a crop call that fails after them puts a copy taken before them back,
// and the page given again meets the engines as the first try did. The library that
// links the engines registers how to copy them; without one (the driver's pass-through
// crop) there is nothing to keep. From the call's opening to its closing, the engines'
// calls of the thread run on the JPEG crop's own state, apart from other exports' jobs,
// and the keeper holds the engine for the call.
#pragma once

struct CropEngineKeeper {
    void* (*take)();         // a copy of the live state; NULL when memory ran out
    void (*putBack)(void*);  // the copy replaces the live state and is released
    void (*drop)(void*);     // the copy is released
    void (*open)();          // the JPEG crop's call begins on this thread
    void (*close)();         // and ends
    void (*startJob)();      // a feed's job begins: the rows held of the last one go
};

void jpgKZSetCropEngineKeeper(const CropEngineKeeper& keeper);
// A JPEG crop feed's job begins (its first page): the strip-wise engine's rows held for
// the last job's page are dropped.
void jpgKZStartCropEngineJob();

// One JPEG crop call, from before its first touch of the jobs to after its end: the
// keeper's open and close.
class CropEngineCall {
public:
    CropEngineCall();
    ~CropEngineCall();
    CropEngineCall(const CropEngineCall&) = delete;
    CropEngineCall& operator=(const CropEngineCall&) = delete;
};

// A copy held for one call (inside its CropEngineCall): put back by Fail, released
// otherwise.
class KeptCropEngines {
public:
    KeptCropEngines() = default;
    KeptCropEngines(const KeptCropEngines&) = delete;
    KeptCropEngines& operator=(const KeptCropEngines&) = delete;
    ~KeptCropEngines();
    // False when memory ran out for the copy (nothing is kept then).
    bool Take();
    void PutBack();

private:
    void* copy_ = nullptr;
};
