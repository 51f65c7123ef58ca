// The frame every image export runs around its engine: entry log, argument checks with
// uniform codes and messages, debug dumps of input and output, write-back of the output
// size, status and exit log. Typical use:
//
//   extern "C" int64_t DoSomething(void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
//   {
//       ExportFrame frame("DoSomething", "KZX", pSrc, pDes, pNi, pStatus);
//       if (!frame.CheckRecord()) return frame.Finish();
//       frame.DumpInput();
//       frame.LogDetail();
//       if (!frame.CheckBuffers() || !frame.CheckScanMode(accepted)) return frame.Finish();
//       frame.Run([&] { return MapEngineResult(engine(...)); });
//       frame.WriteBack(width, height);
//       frame.DumpOutput(bitsPerPixel);
//       return frame.Finish();
//   }
//
// Log lines carry the file and line of the export that calls the frame. An export whose
// entry or exit lines have another shape passes ExportLines.
//
// The frame is the export's call (call_scope.h): a call that fails releases every block
// of the library it made and did not declare kept when the frame goes (after the owners
// made after it have released theirs), whether Finish settled it as failed or an
// exception unwinds it. Nothing may leave the C boundary, so each export catches at its
// top, in a function-try-block whose handler answers by ExportThrew:
//
//   extern "C" int64_t DoSomething(..., int64_t* pStatus)
//   try {
//       ...
//   } catch (...) {
//       return ExportThrew("DoSomething", pStatus);
//   }
#pragma once

#include <cstdint>
#include <exception>
#include <new>

#include "veltro/nidata.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/result_codes.h"

class OutputStep;

// Usual translation of an engine result (1 or more success, -2 wrong parameters,
// -3 failed step, -4 unsupported, -9 memory, -10 missing buffer). With
// hasSpecialResult, 2, 102 and -102 give message 0 with the notice -1024.
ImageResult MapEngineResult(int64_t engineResult, bool hasSpecialResult = false);

// The answer of an export whose body threw, from its handler: std::bad_alloc -4001 /
// -1012, anything else -4000 / -1015, the status written to *pStatus (when not NULL).
// The frame and the output step, unwound, have already released what the call made and
// put *pDes back as given.
int64_t ExportThrew(const char* name, int64_t* pStatus, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE()) noexcept;

// Four digits of the page counter as used in debug-image names (12345 gives "2345").
// buffer holds at least 5 characters.
void FormatPageDigits(uint32_t page, char* buffer);

// A pointer argument named in an entry line.
struct NamedPointer {
    const char* name;
    const void* pointer;
};

// The shape of an export's entry and exit lines.
struct ExportLines {
    enum class Entry {
        kPointers,        // "<name> In: pSrc=.., pDes=.., pNi=..[, <extra>=..]"
        kInThenPointers,  // "<name> In", then the pointer line
        kIn,              // "<name> In" alone
        kPlainIn,         // "<name> in" at level 1
        kPointerList,     // "<name> In: <a>=.., <b>=.." over the pointers below
    };
    enum class Exit {
        kMsgStatus,  // "<name> Out: Msg=.., Status=.."
        kMsg,        // "<name> Out=.." with the message alone
        kPlainOut,   // "<name> out" at level 1
    };
    Entry entry = Entry::kPointers;
    Exit exit = Exit::kMsgStatus;
    // A further pointer argument that the pointer line names after pNi.
    const char* extraName = nullptr;
    const void* extra = nullptr;
    // The arguments of a kPointerList line, in order.
    const NamedPointer* pointers = nullptr;
    int pointerCount = 0;
};

class ExportFrame {
public:
    // Sets *pStatus to 0 and logs the entry line(s).
    ExportFrame(const char* name, const char* dumpPrefix, const void* pSrc, void** pDes,
                NIDATA* pNi, int64_t* pStatus, const ExportLines& lines = {},
                const char* file = __builtin_FILE(), int line = __builtin_LINE());
    ExportFrame(const ExportFrame&) = delete;
    ExportFrame& operator=(const ExportFrame&) = delete;

    // pNi NULL: -4003 / -1013. Each Check returns false after setting the result.
    bool CheckRecord(int line = __builtin_LINE());
    // Another required pointer (pStatus, a request record) NULL: -4003 / -1013.
    bool CheckPointer(const void* pointer, const char* field, int line = __builtin_LINE());
    // pSrc or pDes NULL, or with needOutputBlock *pDes NULL too: -4007 / -1018.
    bool CheckBuffers(bool needOutputBlock = false, int line = __builtin_LINE());
    // Mode not accepted: -4003 / -1006.
    bool CheckScanMode(bool accepted, int line = __builtin_LINE());
    // Bit depth not accepted: -4003 / -1008, or with asNotSupported -4002 / -1014.
    bool CheckBits(bool accepted, bool asNotSupported = false, int line = __builtin_LINE());
    // A record that contradicts itself (ScanMode, BitsPerPixel, SamplePerPixel and a
    // BytesPerLine shorter than a row) or whose region starts outside the page: refused
    // with the export's own codes for a bad record. The source is judged as the raster
    // these exports read, whatever the JPEG flag says.
    bool CheckShape(ImageResult refusal = {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED},
                    int line = __builtin_LINE());
    // A parameter out of range: -4003 with status ERR_BADVALUE or ERR_ILLEGALDATA;
    // field names the field in the log line.
    bool CheckParameter(bool accepted, int64_t status, const char* field, int64_t value,
                        int line = __builtin_LINE());

    // Input dump <prefix>_<page>_pSrc.tif (level 1, debug images only). A source
    // whose ScanMode has the JPEG bit is a stream and not dumped, unless rasterSource says
    // the export only ever takes a raster.
    void DumpInput(bool rasterSource = false);
    // Scan type, mode and page at level 0x80000003; OutMode too when asked.
    void LogDetail(bool withOutMode = false, int line = __builtin_LINE());

    // Runs the engine call; a thrown bad_alloc becomes -4001 / -1012, anything else
    // -4000 / -1015, so nothing crosses the C boundary.
    template <class Engine>
    void Run(Engine&& engine)
    {
        try {
            SetResult(engine());
        } catch (const std::bad_alloc&) {
            SetResult({SS_LOWMEMORY, ERR_LOWMEMORY});
        } catch (...) {
            SetResult({SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL});
        }
    }

    void SetResult(ImageResult result) { result_ = result; }
    void Fail(int64_t msg, int64_t status) { result_ = {msg, status}; }
    const ImageResult& Result() const { return result_; }
    bool Failed() const { return result_.msg < 0; }

    // Writes OutImage.ImageWidth/ImageHeight and logs them with *pDes.
    void WriteBack(uint32_t width, uint32_t height, int line = __builtin_LINE());
    // An output handed back at the source's padded stride gets its padding cleared: no
    // byte of it is left as the block held it. Nothing after a failure.
    void ClearOutputPadding();
    // Output dump <prefix>_<page>_pDes.tif of a successful call with an output image.
    void DumpOutput(uint32_t bitsPerPixel, uint32_t colourKind);
    // Settles the output step and the call (a failed one releases what it made when the
    // frame goes), writes the status, logs the exit line and returns the message code.
    int64_t Finish(int line = __builtin_LINE());

    NIDATA* Record() const { return pNi_; }
    // The export's output step (output_step.h), which Finish settles; nullptr detaches it.
    void Attach(OutputStep* step) { step_ = step; }
    // The block the output is in: the output step's, else *pDes.
    void* OutputBlock() const;
    // For an export's own lines in the frame's "[file:line] name" shape.
    const char* Name() const { return name_; }
    const char* File() const { return file_; }

private:
    const char* name_;
    const char* prefix_;
    const char* file_;
    const void* pSrc_;
    void** pDes_;
    NIDATA* pNi_;
    int64_t* pStatus_;
    ExportLines::Exit exit_;
    ImageResult result_{SS_SUCCESS, ERR_NONE};
    OutputStep* step_ = nullptr;
    CallScope call_;
};
