/*
 * Prints snapshots of a measurement's state to the log at one fixed level and indent. Callers pass
 * their own file and line, which go unchanged into each entry's head, so an entry points at the
 * stage that asked for it and not at this helper. The state is only read, so what an entry shows
 * depends on when the call is made.
 */
#include "imagelib/multicrop/edge_trace.h"

#include "imagelib/multicrop/mcd_log.h"

namespace {

constexpr uint32_t kLevel = 3;
constexpr const char* kIndent = "\t\t";

// One line per edge value: "name[k]: value" for k = 0..3.
void TraceFour(const char* name, const double* v, const char* file, int line) {
  // Reads v[0] to v[3] into a single entry, so v must have four elements.
  MDBG(kLevel, "", kIndent, "\n  [%s:%d]  \n  %s[0]: %f\n  %s[1]: %f\n  %s[2]: %f\n  %s[3]: %f\n", file, line,
       name, v[0], name, v[1], name, v[2], name, v[3]);
}

}  // namespace

// The same fields hold label pixels before the mapping and page pixels after it, so head has to
// tell the two apart.
void McdTracePoints(const McdEdgeState& s, const char* head, const char* file, int line) {
  if (!LogLevelAllows(kLevel)) return;
  MDBG(kLevel, "", kIndent,
       "\n  [%s:%d]  \n%s  ( pt_x[0]  , pt_y[0]  ) : ( %d , %d )\n  ( pt2_x[0] , pt2_y[0] ) : ( %d , %d )\n"
       "  ( pt_x[1]  , pt_y[1]  ) : ( %d , %d )\n  ( pt2_x[1] , pt2_y[1] ) : ( %d , %d )\n"
       "  ( pt_x[2]  , pt_y[2]  ) : ( %d , %d )\n  ( pt2_x[2] , pt2_y[2] ) : ( %d , %d )\n"
       "  ( pt_x[3]  , pt_y[3]  ) : ( %d , %d )\n  ( pt2_x[3] , pt2_y[3] ) : ( %d , %d )\n  ",
       file, line, head, s.pt_x[0], s.pt_y[0], s.pt2_x[0], s.pt2_y[0], s.pt_x[1], s.pt_y[1], s.pt2_x[1],
       s.pt2_y[1], s.pt_x[2], s.pt_y[2], s.pt2_x[2], s.pt2_y[2], s.pt_x[3], s.pt_y[3], s.pt2_x[3], s.pt2_y[3]);
}

// The parameter is really a pointer, so the 12 is not enforced: a shorter array would be read past
// its end.
void McdTraceStretches(const int32_t edge_width[12], const char* file, int line) {
  if (!LogLevelAllows(kLevel)) return;
  for (int k = 0; k < 12; ++k)
    MDBG(kLevel, "", kIndent, "\n  [%s:%d]  \n  edge_width[%d]  : %d\n", file, line, k, edge_width[k]);
}

void McdTraceEdgeFits(const McdEdgeState& s, const char* file, int line) {
  if (!LogLevelAllows(kLevel)) return;
  TraceFour("multi", s.multi, file, line);
  TraceFour("theta", s.theta, file, line);
  TraceFour("slope", s.slope, file, line);
  TraceFour("error", s.error, file, line);
}

void McdTraceLines(const McdEdgeState& s, const char* file, int line) {
  if (!LogLevelAllows(kLevel)) return;
  TraceFour("slope", s.slope, file, line);
  TraceFour("intercept", s.intercept, file, line);
}

void McdTraceCorners(const double* x, const double* y, const char* file, int line) {
  MDBG(kLevel, "", kIndent,
       "\n  [%s:%d]  \n  four intersection point:\n  01_(x,y) : ( %f , %f )\n  12_(x,y) : ( %f , %f )\n"
       "  23_(x,y) : ( %f , %f )\n  30_(x,y) : ( %f , %f )\n",
       file, line, x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
}
