#!/usr/bin/env python3
"""Blank-page figures of tools' answers on a blank-family set, as counts:

    blank_table.py PAGES NAME=ANSWERS [NAME=ANSWERS ...]

blank pages found (of the blank pages), content pages called blank (of the content
pages), pages with no `blank` answer (an error code, or no answer file), pages the runner
stopped (`timeout 1`, counted as not blank), and the mean time per page (with, in
brackets, the mean `work_ms` a peer reports of its own: its time without starting up).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "pages"))
from answer_files import read  # noqa: E402


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pages = sys.argv[1]
    truths = {}
    for name in sorted(os.listdir(pages)):
        if name.endswith(".truth"):
            truth = read(os.path.join(pages, name))
            if truth.get("family") == "blank":
                truths[name[:-len(".truth")]] = truth.get("blank") == "1"
    blank = sum(truths.values())
    content = len(truths) - blank
    print("| tool | blank found (of %d) | content called blank (of %d) | no answer | timeouts | ms/page |"
          % (blank, content))
    print("|---|---|---|---|---|---|")
    for arg in sys.argv[2:]:
        tool, folder = arg.split("=", 1)
        found = called = missing = stopped = 0
        ms, work = [], []
        for name, is_blank in truths.items():
            answer = read(os.path.join(folder, name + ".answer"))
            if "time_ms" in answer:
                ms.append(float(answer["time_ms"]))
            if "work_ms" in answer:
                work.append(float(answer["work_ms"]))
            stopped += answer.get("timeout") == "1"
            if "blank" not in answer:
                missing += 1
            elif answer["blank"] == "1":
                found += is_blank
                called += not is_blank
        mean = "%.0f" % (sum(ms) / len(ms)) if ms else "-"
        if work:
            mean += " (%.0f)" % (sum(work) / len(work))
        print("| %s | %d | %d | %d | %d | %s |" % (tool, found, called, missing, stopped, mean))


if __name__ == "__main__":
    main()
