// crop_truth_sweep: runs any number of generated sheets through the crop roads and judges
// each crop against the sheet's truth. Prints each failing case and side as a one-line
// reproducer with what failed, then a summary per road and per kind of failure.
//
//   crop_truth_sweep --count N [--seed S] [--road NAME[,NAME...]] [--engine plain|carrier] [--jobs J] [--dump DIR]
//
// Case i has the seed S + i (S random unless given, and printed). The image library keeps
// process-wide state, so cases run in child processes, a chunk of cases each, J at a time;
// a child that dies is reported as a crash of the case it was running, and the chunk goes
// on in a new child from the case after it.
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/imagelib/croptruth/truth_cases.h"

using namespace croptruth;

namespace {

// By default each case runs on all roads and engines. A count of 0 stands for "not given" and is
// refused by Parse.
struct Options {
    uint64_t seed = 0, count = 0;
    std::vector<Road> roads = AllRoads();
    std::vector<Engine> engines = AllEngines();
    int jobs = 1;
    std::string dump;
};

// Returns the exit code 2, apart from the 1 that Sweep::Run gives for failed or crashed cases.
int Usage()
{
    std::fprintf(stderr,
                 "usage: crop_truth_sweep --count N [--seed S] [--road NAME[,NAME...]] [--engine plain|carrier] [--jobs J] "
                 "[--dump DIR]\nroads:");
    for (Road r : AllRoads()) std::fprintf(stderr, " %s", RoadName(r));
    std::fprintf(stderr, "\n");
    return 2;
}

bool Parse(int argc, char** argv, Options* o)
{
    bool seeded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option takes a value, so arguments are read in pairs and a last one standing alone
        // is an error.
        if (i + 1 >= argc) return false;
        const std::string v = argv[++i];
        if (a == "--count") o->count = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--seed") o->seed = std::strtoull(v.c_str(), nullptr, 10), seeded = true;
        else if (a == "--jobs") o->jobs = std::max(1, std::atoi(v.c_str()));
        else if (a == "--dump") o->dump = v;
        else if (a == "--road") {
            // The named roads replace the default list instead of adding to it.
            o->roads.clear();
            std::stringstream names(v);
            for (std::string name; std::getline(names, name, ',');) {
                Road r;
                if (!RoadNamed(name, &r)) return false;
                o->roads.push_back(r);
            }
        } else if (a == "--engine") {
            if (v != "plain" && v != "carrier") return false;
            o->engines = {v == "plain" ? Engine::kPlain : Engine::kCarrier};
        } else {
            return false;
        }
    }
    // Two draws are joined into the low and high half of the 64-bit seed. main prints it, so a
    // random sweep can be repeated.
    if (!seeded) o->seed = std::random_device{}() | uint64_t(std::random_device{}()) << 32;
    // A count that is missing or not a number is 0 here and ends in the usage text.
    return o->count > 0;
}

// Tabs part the fields and a newline ends a record on the pipe, so either one inside free text
// would break the parent's parsing.
std::string Clean(std::string s)
{
    for (char& c : s)
        if (c == '\t' || c == '\n') c = ' ';
    return s;
}

// A child's lines: S seed (a case starts), F failure, A angle error, C seed runs (a case ends).
// The child's library folder (configuration and log) is made and removed by the parent,
// so that a child that dies leaves none behind.
void RunChunk(const Options& o, uint64_t first, uint64_t end, int fd, const std::string& folder)
{
    FILE* out = fdopen(fd, "w");
    for (uint64_t seed = first; seed < end; ++seed) {
        std::fprintf(out, "S\t%llu\n", (unsigned long long)seed);
        // Flushed before the case runs: if the case kills the child, this line has already told
        // the parent which seed to blame.
        std::fflush(out);
        const CaseResult r = RunCase(seed, o.roads, o.engines, folder,
                                     [&](const CasePages& pages, const RoadOutcome& outcome) {
                                         if (!o.dump.empty()) DumpOutcome(o.dump, pages, outcome);
                                     });
        // Nine fields, which Sweep::Line picks by position: 4 is the side, 5 the kind, 8 the
        // detail. A change of order here must be made there too.
        for (const CaseFailure& f : r.failures)
            std::fprintf(out, "F\t%llu\t%d\t%d\t%s\t%d\t%d\t%lld\t%s\n", (unsigned long long)seed, int(f.road),
                         int(f.engine), f.side.c_str(), int(f.finding.kind), f.finding.side, (long long)f.finding.amount,
                         Clean(f.finding.detail).c_str());
        for (const AngleSample& a : r.angles)
            std::fprintf(out, "A\t%d\t%d\t%.4f\n", int(a.road), int(a.engine), a.error);
        std::fprintf(out, "C\t%llu\t%d\t%s\n", (unsigned long long)seed, r.runs, Clean(r.what).c_str());
        std::fflush(out);
    }
    std::fclose(out);
}

// Totals of one road on one engine. A side-run counts once in failedRuns and once per kind,
// however many findings it has: two findings of one kind and one of another add 1 to failedRuns
// and 1 to each of the two kinds.
struct Tally {
    int64_t runs = 0, failedRuns = 0;
    std::map<int, int64_t> kinds;                     // kind: side-runs with it
    std::map<int, std::vector<std::string>> examples;  // kind: a few lines
    int64_t angles = 0, anglesOver = 0;
    double angleSum = 0, angleMax = 0;
};

// failedSeeds is a set, so a case that fails on several roads counts once; crashed seeds go in as
// well. `cases` counts only those that ran to their end.
struct Summary {
    std::map<std::pair<int, int>, Tally> roads;  // (road, engine)
    std::map<int, int64_t> kinds;
    std::set<uint64_t> failedSeeds;
    int64_t cases = 0, crashes = 0;
    std::vector<std::string> crashLines;
};

class Sweep {
public:
    explicit Sweep(const Options& o) : o_(o) {}

    int Run()
    {
        // Around four chunks per job, at most 16 cases each: 100 cases on 4 jobs give 100 / 16 + 1
        // = 7 per chunk, while 1000 cases give 63, cut to 16.
        const uint64_t chunk = std::max<uint64_t>(1, std::min<uint64_t>(16, o_.count / uint64_t(o_.jobs * 4) + 1));
        // Ranges are half open and the last is clipped: seed 500 with 100 cases in chunks of 7
        // ends with 598 up to, not including, 600.
        for (uint64_t k = 0; k < o_.count; k += chunk) queue_.push_back({o_.seed + k, o_.seed + std::min(o_.count, k + chunk)});
        // Both must be empty to stop, because a crash seen in Poll can put the rest of a chunk
        // back into an empty queue.
        while (!queue_.empty() || !children_.empty()) {
            while (!queue_.empty() && int(children_.size()) < o_.jobs) Start();
            Poll();
        }
        Report();
        return s_.failedSeeds.empty() && s_.crashes == 0 ? 0 : 1;
    }

private:
    // The failures of a child's case being read, by road, engine and side.
    using RunKey = std::tuple<int, int, std::string>;
    // The parent's view of one running child. `current` is the seed it is on, and `inCase` holds
    // between that case's S and C lines. The three maps gather the failures of that one case and
    // are emptied at its C line.
    struct Child {
        pid_t pid;
        int fd;
        uint64_t end, current;
        bool inCase;
        std::string folder, buffer;
        std::map<RunKey, std::vector<std::string>> pending;
        std::map<RunKey, std::string> heads;
        std::map<RunKey, std::set<int>> kinds;
    };

    void Start()
    {
        const auto [first, end] = queue_.front();
        queue_.pop_front();
        int fds[2];
        if (pipe(fds) != 0) std::exit(3);
        // mkdtemp writes the final name into this array, so it can't be a literal. If it fails,
        // the name stays empty and Poll removes nothing.
        char folder[] = "/tmp/crop-truth-XXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "";
        // Text still buffered at the fork would be copied into the child and could be printed
        // twice.
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            RunChunk(o_, first, end, fds[1], made);
            // Leaves without running the exit handlers or flushing the stdio buffers inherited
            // from the parent; RunChunk has already closed its own stream.
            _exit(0);
        }
        // While the parent held this write end open, read would never report the end of the
        // child's output. Closing it here also keeps it out of children forked later.
        close(fds[1]);
        // `current` starts at the chunk's first seed, so a child that dies before its first S line
        // is still charged to a case.
        children_.push_back({pid, fds[0], end, first, false, made, {}, {}, {}, {}});
    }

    void Poll()
    {
        std::vector<pollfd> fds;
        for (const Child& c : children_) fds.push_back({c.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), -1);
        // Goes backwards so that erasing a finished child doesn't shift those still to be visited.
        for (size_t i = children_.size(); i-- > 0;) {
            Child& c = children_[i];
            char block[65536];
            const ssize_t n = read(c.fd, block, sizeof block);
            if (n > 0) {
                c.buffer.append(block, size_t(n));
                // A block may end in the middle of a line; the tail stays in the buffer until the
                // next read completes it.
                for (size_t at; (at = c.buffer.find('\n')) != std::string::npos;) {
                    Line(c, c.buffer.substr(0, at));
                    c.buffer.erase(0, at + 1);
                }
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            close(c.fd);
            int status = 0;
            // Reaps the child before its folder is removed, so nothing is still writing there.
            waitpid(c.pid, &status, 0);
            if (!c.folder.empty()) std::filesystem::remove_all(c.folder);
            // An exit code of 0 is not enough: a child that ended between an S and its C line
            // stopped inside a case.
            if (c.inCase || !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
                ++s_.crashes;
                s_.failedSeeds.insert(c.current);
                const std::string line = "crop_truth_sweep --seed " + std::to_string(c.current) + " --count 1  # crashed (" +
                                         (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status))
                                                              : "exit " + std::to_string(WEXITSTATUS(status))) +
                                         ")";
                std::printf("%s\n", line.c_str());
                s_.crashLines.push_back(line);
                // Goes on after the crashed case, ahead of the waiting chunks. In a chunk of 100
                // to 107 (exclusive), a crash at 103 queues 104 to 107, and one at 106 queues
                // nothing.
                if (c.current + 1 < c.end) queue_.push_front({c.current + 1, c.end});
            }
            children_.erase(children_.begin() + long(i));
        }
    }

    void Line(Child& c, const std::string& line)
    {
        std::vector<std::string> f;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '\t');) f.push_back(field);
        if (f.empty()) return;
        if (f[0] == "S") c.current = std::strtoull(f[1].c_str(), nullptr, 10), c.inCase = true;
        if (f[0] == "F" && f.size() >= 9) {
            const uint64_t seed = std::strtoull(f[1].c_str(), nullptr, 10);
            const int road = std::atoi(f[2].c_str()), engine = std::atoi(f[3].c_str()), kind = std::atoi(f[5].c_str());
            const RunKey key{road, engine, f[4]};
            const std::string what = std::string(KindName(Kind(kind))) + ": " + f[8];
            Tally& t = s_.roads[{road, engine}];
            // Keeps the first three findings of each kind for the summary; the rest show only in
            // the lines printed per case.
            if (t.examples[kind].size() < 3) t.examples[kind].push_back("seed " + f[1] + " " + f[4] + ": " + f[8]);
            // Held back until the C line, so that several findings on one side print as one
            // reproducer line.
            c.pending[key].push_back(what);
            c.kinds[key].insert(kind);
            c.heads[key] = Reproducer(seed, Road(road), Engine(engine)) + "  # " + f[4];
            s_.failedSeeds.insert(seed);
        }
        if (f[0] == "A" && f.size() >= 4) {
            Tally& t = s_.roads[{std::atoi(f[1].c_str()), std::atoi(f[2].c_str())}];
            // The sign is dropped so that errors to either side don't cancel out in the mean. An
            // error of exactly 0.15 is not counted as over.
            const double e = std::fabs(std::atof(f[3].c_str()));
            ++t.angles, t.angleSum += e, t.angleMax = std::max(t.angleMax, e), t.anglesOver += e > 0.15;
        }
        if (f[0] == "C") {
            c.inCase = false;
            // Moves on to the seed the child takes next, before its S line arrives.
            c.current = std::strtoull(f[1].c_str(), nullptr, 10) + 1;
            ++s_.cases;
            // Side-runs per road and engine: every road of the case ran each engine.
            for (Road r : o_.roads)
                for (Engine e : o_.engines) s_.roads[{int(r), int(e)}].runs += r == Road::kMerge2Side ? 1 : 2;
            // An empty description leaves no fourth field, as getline yields nothing after a final
            // tab; hence the size check.
            if (!c.pending.empty()) std::printf("# case %s: %s\n", f[1].c_str(), f.size() > 3 ? f[3].c_str() : "");
            for (const auto& [key, whats] : c.pending) {
                std::string text = c.heads[key];
                for (size_t k = 0; k < whats.size(); ++k) text += (k ? "; " : " ") + whats[k];
                std::printf("%s\n", text.c_str());
                Tally& t = s_.roads[{std::get<0>(key), std::get<1>(key)}];
                ++t.failedRuns;
                // The kinds come from a set, so a kind found twice on this side adds one, both to
                // the road's tally and to the overall one.
                for (int kind : c.kinds[key]) ++t.kinds[kind], ++s_.kinds[kind];
            }
            c.kinds.clear();
            c.pending.clear();
            c.heads.clear();
            // Shows each case's failures as it finishes, even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        }
    }

    void Report()
    {
        std::printf("\nsummary: %lld cases from seed %llu, %zu failed, %lld crashed\n", (long long)s_.cases,
                    (unsigned long long)o_.seed, s_.failedSeeds.size(), (long long)s_.crashes);
        std::printf("%-24s %-8s %8s %8s  failures by kind (side-runs)\n", "road", "engine", "runs", "failed");
        for (const auto& [key, t] : s_.roads) {
            std::string kinds;
            for (const auto& [k, n] : t.kinds) kinds += std::string(kinds.empty() ? "" : ", ") + KindName(Kind(k)) + " " + std::to_string(n);
            std::printf("%-24s %-8s %8lld %8lld  %s\n", RoadName(Road(key.first)), EngineName(Engine(key.second)),
                        (long long)t.runs, (long long)t.failedRuns, kinds.c_str());
            // Roads that sent no angle samples get no angle line, which also keeps the mean from
            // dividing by zero.
            if (t.angles)
                std::printf("%-24s %-8s angle error: mean %.3f, max %.3f degrees, %lld of %lld over 0.15\n", "", "",
                            t.angleSum / double(t.angles), t.angleMax, (long long)t.anglesOver, (long long)t.angles);
            for (const auto& [k, lines] : t.examples)
                for (const std::string& l : lines) std::printf("    %s %s\n", KindName(Kind(k)), l.c_str());
        }
        std::printf("by kind (side-runs):");
        for (const auto& [k, n] : s_.kinds) std::printf(" %s %lld", KindName(Kind(k)), (long long)n);
        std::printf("\n");
    }

    // Only a reference: the options must outlive the sweep, as they do in main.
    const Options& o_;
    // A deque because chunks are taken from the front and the rest of a crashed one is put back
    // there.
    std::deque<std::pair<uint64_t, uint64_t>> queue_;
    std::vector<Child> children_;
    Summary s_;

};

}  // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!Parse(argc, argv, &o)) return Usage();
    // Made before the first fork, so the folder is there when the children dump into it.
    if (!o.dump.empty()) std::filesystem::create_directories(o.dump);
    std::printf("crop_truth_sweep --seed %llu --count %llu\n", (unsigned long long)o.seed, (unsigned long long)o.count);
    return Sweep(o).Run();
}
