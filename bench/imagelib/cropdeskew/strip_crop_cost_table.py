#!/usr/bin/env python3
"""The table of bench_strip_crop_cost: the median CPU time of every case and library over
every repetition of every session given, and each library's median over the first's
(the first --library given).

    strip_crop_cost_table.py session1.json [session2.json ...]

Each file is one run's --benchmark_out (JSON). Runs of every repetition are pooled; the
aggregates the benchmark adds are passed over. A case whose runs give different labels
(digests of the answers) across libraries or runs is marked: its outputs differ."""
import json
import statistics
import sys


def main(paths):
    times, labels, order, cases = {}, {}, {}, []
    for path in paths:
        with open(path) as f:
            for run in json.load(f)["benchmarks"]:
                if run.get("run_type") != "iteration":
                    continue
                # BM_StripCropA4<Gray|Colour>/<job>/<library>/<engine>/<sides>/<lines>/iterations:N
                parts = run["run_name"].split("/")
                job, library, engine, sides, lines = parts[1:6]
                colour = parts[0].replace("BM_StripCropA4", "").lower()
                case = (job.replace("job", ""), engine, sides, int(lines), colour)
                # Registration order: the --library builds as given, then this.
                order[library] = min(order.get(library, run["family_index"]), run["family_index"])
                if case not in cases:
                    cases.append(case)
                times.setdefault((case, library), []).append(run["cpu_time"])
                labels.setdefault(case, set()).add(run.get("label", ""))
    libraries = sorted(order, key=order.get)
    cases.sort(key=lambda c: (c[4] != "gray", c[0] != "same", c[1], c[2] != "simplex", c[2], c[3]))
    base = libraries[0]
    head = ["job", "engine", "sides", "lines", "pixels"] + libraries + [l + " / " + base for l in libraries[1:]] + ["runs"]
    print("| " + " | ".join(head) + " |")
    print("|" + "---|" * len(head))
    for case in cases:
        medians = [statistics.median(times[(case, l)]) if (case, l) in times else None for l in libraries]
        row = [case[0], case[1], case[2], str(case[3]), case[4]]
        row += ["%.1f" % m if m is not None else "" for m in medians]
        row += ["%.2f" % (m / medians[0]) if m is not None and medians[0] else "" for m in medians[1:]]
        row.append("/".join(str(len(times.get((case, l), []))) for l in libraries))
        if len(labels[case]) != 1:
            row[0] += " (outputs differ)"
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
