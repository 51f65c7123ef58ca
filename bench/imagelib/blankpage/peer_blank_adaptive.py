#!/usr/bin/python3
"""The blank-page test a user would build with OpenCV: an adaptive (local mean) threshold
of the page's middle, and the share of it that comes out as ink.

    peer_blank_adaptive.py IMAGE DPI        prints `blank 0|1`, `ink F` and `work_ms` for one page
    peer_blank_adaptive.py --tune PAGES     picks the parameters on a blank-family set

The middle is the same as the OpenCV dark-pixel peer's (the middle three fifths across,
eight tenths down): it leaves out the backing, punched holes and the sheet's edges. A
pixel is ink when it is more than OFFSET levels darker than the mean of the square of
BLOCK inches around it, after a median of MEDIAN pixels takes out single specks; an
opening with a square of OPEN pixels then clears ink thinner than that (sensor streaks,
dust). The page is blank when less than INK_LIMIT of the middle is ink. The five were
chosen once with
--tune on the blank family at salt 5 (`make_pages --family blank --salt 5`, 48 pages) and
are kept fixed for every other set: the fewest pages wrong, a page with content called
blank counting twice, ties to the widest gap between the blank and the content pages.
`work_ms` is the time from reading the image to the answer: starting Python and loading
OpenCV take about a second more, which the runner's time per page includes.
"""
import math
import os
import sys
import time

import cv2

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pages"))
from answer_files import read  # noqa: E402

BLOCK = 0.5         # inch
OFFSET = 50         # gray levels
MEDIAN = 5          # pixels, 0 for none
OPEN = 3            # pixels, 0 for none
INK_LIMIT = 2.0e-5  # share of the middle


def middle(gray):
    h, w = gray.shape
    return gray[h // 10: h * 9 // 10, w // 5: w * 4 // 5]


def ink_share(mid, dpi, block, offset, median, opening):
    if median:
        mid = cv2.medianBlur(mid, median)
    size = max(3, int(round(block * dpi)) | 1)
    ink = cv2.adaptiveThreshold(mid, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY_INV, size, offset)
    if opening:
        ink = cv2.morphologyEx(ink, cv2.MORPH_OPEN, cv2.getStructuringElement(cv2.MORPH_RECT, (opening, opening)))
    return cv2.countNonZero(ink) / float(ink.size)


def best_cut(blank, content):
    """(pages wrong, -gap, limit) of the best ink limit between blank and content shares."""
    best = None
    for limit in sorted(set(blank + content)) + [math.inf]:
        wrong = sum(b >= limit for b in blank) + 2 * sum(c < limit for c in content)
        below = max([v for v in blank + content if v < limit], default=0.0)
        gap = math.log((limit + 1e-9) / (below + 1e-9)) if limit < math.inf else 0.0
        # The limit sits halfway (geometrically) between the shares either side of it.
        cut = math.sqrt(max(below, 1e-9) * limit) if limit < math.inf else below * 2
        if best is None or (wrong, -gap) < best[:2]:
            best = (wrong, -gap, cut)
    return best


def tune(folder):
    pages = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".truth"):
            continue
        truth = read(os.path.join(folder, name))
        if truth.get("family") != "blank":
            continue
        base = os.path.join(folder, name[:-len(".truth")])
        image = base + ".ppm" if os.path.exists(base + ".ppm") else base + ".pgm"
        pages.append((middle(cv2.imread(image, cv2.IMREAD_GRAYSCALE)), int(truth["dpi"]), truth["blank"] == "1"))
    results = []
    for block in (0.125, 0.25, 0.5):
        for median in (0, 3, 5):
            for opening in (0, 3):
                for offset in (10, 15, 20, 25, 30, 40, 50):
                    shares = [(ink_share(m, dpi, block, offset, median, opening), is_blank) for m, dpi, is_blank in pages]
                    wrong, gap, cut = best_cut([s for s, b in shares if b], [s for s, b in shares if not b])
                    results.append((wrong, gap, block, median, opening, offset, cut))
                    print("block %.3f median %d open %d offset %2d: wrong %d gap %.2f limit %.2e" %
                          (block, median, opening, offset, wrong, -gap, cut), flush=True)
    wrong, gap, block, median, opening, offset, cut = min(results)
    print("best: BLOCK %.3f MEDIAN %d OPEN %d OFFSET %d INK_LIMIT %.2e (wrong %d, gap %.2f)" %
          (block, median, opening, offset, cut, wrong, -gap))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--tune":
        tune(sys.argv[2])
    elif len(sys.argv) == 3:
        started = time.monotonic()
        gray = cv2.imread(sys.argv[1], cv2.IMREAD_GRAYSCALE)
        share = ink_share(middle(gray), int(sys.argv[2]), BLOCK, OFFSET, MEDIAN, OPEN)
        print("blank %d\nink %.6f\nwork_ms %.1f" % (share < INK_LIMIT, share, 1000 * (time.monotonic() - started)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
