#!/usr/bin/env python3
"""Crop figures of tools' answers on a page set: size within 2 / 4 px, worst size error,
documents cut short, angle error.

    crop_sizes.py [--by KEY] PAGES NAME=ANSWERS [NAME=ANSWERS ...]

Feeder pages (family deskew) are scored against the sheet's `output` size and `angle`;
flatbed pages (family multi-document) against each `document.N` and `angle.N`, an
answer's document paired with the truth document nearest in size and angle (a degree
weighs 10 px). An answer gives its
size as `size W H` (`size.N W H`) or as the quad `corners` (`document.N`), whose size is
the mean of its opposite sides; a tool that answers the angle alone has it scored. Cut short: a side more than 2 px shorter than the
truth's. Angles are compared up to quarter turns. A page whose answer says `timeout 1`
(the runner stopped the tool) counts as not found and is counted under timeouts; its time
is in ms/page. With --by KEY there is one table per value of the truth's KEY (e.g.
`backing`: 0 black, 1 gray, 2 white with the cast shadow, 3 line pairs), then all pages.
"""
import math
import os
import sys

from answer_files import read


def nums(text):
    return [float(v) for v in text.split()]


def quad_size(q):
    p = [(q[2 * k], q[2 * k + 1]) for k in range(4)]
    side = lambda a, b: math.hypot(p[a][0] - p[b][0], p[a][1] - p[b][1])
    return ((side(0, 1) + side(2, 3)) / 2, (side(1, 2) + side(3, 0)) / 2)


def size_error(size, truth):
    """Worst side error and the most a side is short, in the pairing of sides that fits best."""
    best = None
    for w, h in (size, size[::-1]):
        err = (max(abs(w - truth[0]), abs(h - truth[1])), max(truth[0] - w, truth[1] - h))
        if best is None or err[0] < best[0]:
            best = err
    return best


def angle_error(a, t):
    d = math.fmod(abs(a - t), 90.0)
    return min(d, 90.0 - d)


def answer_items(kv, multi):
    """(size, angle) of each document the answer gives."""
    if not multi:
        if "size" in kv:
            size = tuple(nums(kv["size"])[:2])
        elif "corners" in kv:
            size = quad_size(nums(kv["corners"]))
        elif "angle" in kv:
            size = None  # a tool that answers the angle alone
        else:
            return []
        return [(size, float(kv["angle"]) if "angle" in kv else None)]
    items = []
    for key, value in kv.items():
        if key.startswith("size.") or key.startswith("document."):
            n = key.split(".", 1)[1]
            size = tuple(nums(value)[:2]) if key.startswith("size.") else quad_size(nums(value))
            angle = kv.get("angle." + n)
            items.append((size, float(angle) if angle is not None else None))
    return items


def truth_items(kv, multi):
    if not multi:
        return [(tuple(nums(kv["output"])[:2]), float(kv["angle"]))]
    return [(quad_size(nums(v)), float(kv["angle." + k.split(".", 1)[1]]))
            for k, v in kv.items() if k.startswith("document.")]


def score(pages, folder, by=None, value=None):
    t = dict(items=0, found=0, false=0, w2=0, w4=0, short=0, worst=0.0, angles=[], ms=[], timeouts=0)
    for name in sorted(os.listdir(pages)):
        if not name.endswith(".truth"):
            continue
        truth = read(os.path.join(pages, name))
        multi = truth.get("family") == "multi-document"
        if truth.get("family") not in ("deskew", "multi-document"):
            continue
        if by is not None and truth.get(by) != value:
            continue
        answer = read(os.path.join(folder, name[:-len(".truth")] + ".answer"))
        if "time_ms" in answer:
            t["ms"].append(float(answer["time_ms"]))
        t["timeouts"] += answer.get("timeout") == "1"
        want = truth_items(truth, multi)
        got = answer_items(answer, multi)
        t["items"] += len(want)
        for size, angle in got:
            if size is None:
                t["angles"].append(angle_error(angle, want[0][1]))
                continue
            if not want:
                t["false"] += 1
                continue
            # Documents of one kind share a size: their angles tell them apart.
            k = min(range(len(want)), key=lambda i: size_error(size, want[i][0])[0] +
                    (10 * angle_error(angle, want[i][1]) if angle is not None else 0))
            tsize, tangle = want.pop(k)
            err, short = size_error(size, tsize)
            t["found"] += 1
            # Truth sides are measured off turned corners: a hundredth of a pixel is noise.
            t["w2"] += err <= 2.01
            t["w4"] += err <= 4.01
            t["short"] += short > 2.01
            t["worst"] = max(t["worst"], err)
            if angle is not None:
                t["angles"].append(angle_error(angle, tangle))
    return t


def table(pages, tools, by=None, value=None):
    print("| tool | documents | found / false | size within 2 px | within 4 px | worst (px) "
          "| cut short > 2 px | angle error mean / max (deg) | ms/page | timeouts |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for arg in tools:
        name, folder = arg.split("=", 1)
        t = score(pages, folder, by, value)
        a = t["angles"]
        angle = "%.3f / %.3f" % (sum(a) / len(a), max(a)) if a else "-"
        ms = "%.0f" % (sum(t["ms"]) / len(t["ms"])) if t["ms"] else "-"
        if t["found"] or t["false"]:
            sizes = "%d / %d | %d | %d | %.1f | %d" % (t["found"], t["false"], t["w2"], t["w4"], t["worst"], t["short"])
        else:
            sizes = "angle only | | | |"
        print("| %s | %d | %s | %s | %s | %d |" % (name, t["items"], sizes, angle, ms, t["timeouts"]))


def main():
    args = sys.argv[1:]
    by = None
    if args[:1] == ["--by"] and len(args) > 1:
        by, args = args[1], args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    pages, tools = args[0], args[1:]
    if by is not None:
        values = sorted({read(os.path.join(pages, n)).get(by) for n in os.listdir(pages) if n.endswith(".truth")},
                        key=lambda v: (v is None, v))
        for value in values:
            print("%s %s:" % (by, value))
            table(pages, tools, by, value)
            print()
        print("all pages:")
    table(pages, tools)


if __name__ == "__main__":
    main()
