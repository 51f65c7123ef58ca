// The rows of the hostile-caller tables: every export that takes `void** pDes` through one
// signature, with a record it answers and the contract it declares for its output
// (output_contracts.h). Every declared contract has a row (the output-block table checks
// it), so a table that goes over these rows covers every export without anyone adding
// rows of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "export_calls.h"
#include "guarded_block.h"
#include "imagelib/services/output_contracts.h"
#include "veltro/nidata.h"

namespace hostile {

struct Row {
    const char* name;
    Call call;
    NIDATA (*record)();
    // The declared contract the call runs under; nullptr for a record refused first.
    const OutputContract* contract;
    // The record is refused before *pDes is looked at: every call fails alike.
    bool recordRefused = false;
    // A size the header states by an earlier call or the call's own arguments, which the
    // record alone does not give.
    uint64_t (*callStated)(const NIDATA&) = nullptr;
    // No output is made (no recogniser installed): where the contract hands one out,
    // *pDes stays as given and unwritten.
    bool noAnswer = false;
    // The page the call reads, laid for the record: the raster it describes by default.
    std::unique_ptr<GuardedBlock> (*lay)(const NIInImage&) = nullptr;
};

// Every row.
const std::vector<Row>& ExportRows();
void PrintTo(const Row& r, std::ostream* os);

// The bytes a page's buffer holds: its stride times y + Line rows.
uint64_t PageRows(const NIDATA& ni);
// The page the row's call reads, laid for the record's region in a buffer of exactly
// its rows, 0 around the region.
std::unique_ptr<GuardedBlock> LayFor(const Row& r, const NIInImage& in);
// Whether the row's page is a raster of the record (not a stream the call decodes).
bool ReadsRaster(const Row& r);
// Whether a successful call's output is a Group 4 code or a JPEG stream: no rows to
// compare, and its length is not in the record.
bool CodeOutput(const Row& r, const NIDATA& ni);

// Pixel `at` of a 1-bit row.
inline bool Bit(const uint8_t* row, uint64_t at) { return row[at / 8] & (0x80 >> at % 8); }
void SetBit(uint8_t* row, uint64_t at, bool on);
// Tight row y of the record's region written into its place in `page`, at the record's
// stride; a 1-bit row's neighbours keep their bits.
void PlaceRow(const uint8_t* from, const NIInImage& in, uint64_t y, uint8_t* page);

// The record's region copied out: a tight page at (0, 0).
NIDATA TightCopyOf(NIDATA ni);

// The rows of a successful call's output that comes in a block of its own: `bits` bits of
// pixels every `pitch` bytes, `height` of them, at the depth the export declares (the
// page's own, a crop's by OutMode, 1 bit where it states a 1-bit row).
struct OutputRows {
    uint64_t bits = 0, pitch = 0, height = 0;
};
OutputRows NewBlockRows(const Row& r, const NIDATA& ni);
// The bytes of that output the export declares: a Group 4 code's by its size bytes, a
// JPEG stream's none (its length is no field of the record), rows their pitch times height.
uint64_t NewBlockBytes(const Row& r, const NIDATA& ni);
// The bytes of a successful call's code output: a Group 4 code's by its size bytes, a
// JPEG stream's by the length the call stated.
uint64_t CodeBytes(const Row& r, const NIDATA& ni);

// The size of a caller's block the header states for the row's call; 0 where none.
uint64_t StatedSize(const Row& r, const NIDATA& ni);
// A block of the library of at least `bytes`.
void* LibraryBlock(uint64_t bytes);
// A block of the library that holds any output of the row.
void* RoomyLibraryBlock(const Row& r, const NIDATA& ni);

// What a call gives into a block of its own, and where an in-place call must leave the
// page's buffer: the block is of the library and holds a copy of the buffer, so that the
// bytes the output leaves keep the page's; an output that comes back elsewhere is laid
// over the buffer as the contract lays it in place. No bytes when the call fails.
struct NewBlockAnswer {
    int64_t msg = 0, status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> buffer;
};
NewBlockAnswer AnswerIntoANewBlock(const Row& r, NIDATA ni, const std::vector<uint8_t>& pageBefore);

}  // namespace hostile
