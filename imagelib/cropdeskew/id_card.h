// Identity-card detection: a card of the built-in size (3.14 × 1.89 inches) in a colour
// page, its front or its rear showing, in any of the four readings of the page; the card
// is recognised on a 100-dpi sample and its rectangle scaled back to the page.
#pragma once

#include <cstdint>

// The page: 8 bits, 3 or 4 channels, channel sequence 1..5. withBorder widens a found
// card by 0.08 inch on every side (the rectangle may then reach beyond the page). Every
// output that is given is written; without a card the rectangle is the whole image and
// doGetDoc 0. Results: 1 processed; 106 a page that is not colour or whose size does not
// fit the card; -2 wrong parameters; -4 a resolution under 50; -9 memory; or the failure
// of a sampling or mask step.
int cdcTaiwanIDCard(const uint8_t* page, int32_t channels, int32_t channelSeq, int32_t width, int32_t height,
                    int32_t bytesPerLine, int32_t xResolution, int32_t yResolution, int32_t withBorder,
                    int32_t* doGetDoc, int32_t* x, int32_t* y, int32_t* sizeX, int32_t* sizeY);
