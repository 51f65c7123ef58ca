// The state of one MultiCropDeskew call that its detection stage, output modes and tails
// share: the page and its settings, the detection buffers, the measured documents and
// the caller's result holders.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/document_output.h"
#include "imagelib/multicrop/documents.h"

// The caller's holders. The made_ flags mark arrays this call put there and `written`
// the leading image entries it filled, so that a failed call takes back exactly those.
struct McdHolders {
  uint8_t*** images;
  uint64_t** width;
  uint64_t** height;
  int32_t* count;
  float** angle;
  int64_t** x_point;
  int64_t** y_point;
  bool made_images = false, made_width = false, made_height = false;
  bool made_angle = false, made_x = false, made_y = false;
  int32_t written = 0;
};

// The failure messages of one path's image, width and height arrays.
struct McdHolderMessages {
  const char* images;
  const char* width;
  const char* height;
};

struct McdCall {
  McdPageImage page;  // the caller's page; never freed
  int32_t mode;
  int32_t bytes;  // per pixel of the page and of every output: 1 gray, 3 colour
  uint64_t image_size;
  int32_t option;
  uint32_t IsAutoCrop;
  uint64_t debug;
  McdBackground back;
  NIDATA* nidata;
  McdPage facts;  // what the document measurement reads (resolutions, margins, AdjCrop)
  double margin_mm[4];  // up, down, left, right
  int64_t start_ms = 0;

  // Detection buffers, released by the tails.
  uint8_t* gray_copy = nullptr;  // colour pages only; a gray page is read in place
  uint8_t* scale_image = nullptr;
  uint8_t* reduce_image = nullptr;
  uint8_t* mark_image = nullptr;
  uint8_t* dilation_image = nullptr;
  uint8_t* erosion_image = nullptr;
  uint8_t* label_image = nullptr;
  uint64_t mem_used = 0, max_memory_size = 0;
  McdDocuments docs;
  int32_t found = 0;  // documents measured
  int32_t count = 0;  // result entries (OutNumber)

  McdHolders out;

  bool OnlyDetect() const { return option == 20; }
};

// A zero-filled block from the library allocator (at least one byte), or nullptr.
uint8_t* McdAllocate(uint64_t bytes);
// Frees a block and clears its pointer.
void McdRelease(uint8_t** block);

// Gives a null holder a zero-filled array of n (at least 1) entries and marks it made by
// the call; false when it cannot be had. A holder with an array keeps it.
template <typename T>
bool McdPrepareArray(T** holder, bool* made, int32_t n) {
  if (*holder) return true;
  *holder = reinterpret_cast<T*>(McdAllocate(sizeof(T) * static_cast<uint64_t>(n > 1 ? n : 1)));
  *made = *holder != nullptr;
  return *made;
}

// Gives each null image, width and height holder a zero-filled array of n entries;
// nullptr, or the message of the holder that could not be had.
const char* McdPrepareHolders(McdCall* c, int32_t n, const McdHolderMessages& messages);
// Entry i of the results: a new zero-filled image of w x h pixels and its size;
// nullptr when the image cannot be had.
uint8_t* McdNewEntry(McdCall* c, int32_t i, uint64_t w, uint64_t h);
// Puts an image made elsewhere into entry i (the entry takes it).
void McdSetEntry(McdCall* c, int32_t i, uint8_t* image, uint64_t w, uint64_t h);

// The size line of output image i ("out<i + 1>.raw") and, with image dumps on, its dump.
void McdLogEntry(const McdCall& c, int32_t i, uint64_t w, uint64_t h);
void McdDumpEntry(const McdCall& c, int32_t i);
void McdDump(const McdCall& c, const uint8_t* image, uint64_t w, uint64_t h, const char* name);

// The message line, the exit lines and the time; returns result.
int32_t McdExit(const McdCall& c, const char* message, int32_t result);
// Frees the detection buffers and the documents.
void McdReleaseDetection(McdCall* c);
// Takes back what this call put into the holders, frees the detection and ends with 2
// (message nullptr: no log line).
int32_t McdFailMemory(McdCall* c, const char* message);
// The results stand: frees the detection and ends with 0 and `message`; the full tail
// also logs the detection's memory high-water mark.
int32_t McdSucceed(McdCall* c, const char* message = "Success!", bool full_tail = true);
// The page handed back whole as the only entry, then `message` and `result`. Without
// images (geometry only) the entry has the page's size, a zero origin and angle.
int32_t McdHandBackPage(McdCall* c, const McdHolderMessages& messages, const char* copy_failed,
                        const char* message, int32_t result);
