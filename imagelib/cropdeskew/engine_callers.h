// Whose jobs the crop and deskew engines' state belongs to. Each kind of caller (the
// strip-wise exports, the one-shot page crop, the background switch, the merge of two
// sides, and the JPEG crop through the strip-wise and the page engine) keeps its jobs'
// state apart: a call of one kind sets aside the state another kind left in place and
// puts its own back, so no call changes, drops or reads another kind's job. A caller
// whose state is in place already pays nothing.
#pragma once

enum class CdcCaller : int {
    kStripCrop,
    kPageCrop,
    kBackgroundSwitch,
    kMerge,
    kJpegStripCrop,
    kJpegPageCrop,
    kCount
};

// With the engine held (cdcRun): the caller's state in place. One that has none set
// aside starts from the engines' reset state, as in a library just opened.
void cdcRunFor(CdcCaller caller);

// The caller whose state is in place (with the engine held, after cdcRunFor).
CdcCaller cdcCallerInPlace();

// Frees every state set aside; the live state is nobody's until a caller takes it. For
// the library's reset, with the engine reset after it.
void cdcDropSetAsideStates();
