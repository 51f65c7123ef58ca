// A small linear solver and what the kit builds on it: a parabola through three points,
// the projective transform between two quadrilaterals, and a straightening warp.
#pragma once

#include <cstdint>

// Row-order 3 x 3 matrix with h[8] = 1: (x, y) goes to ((h0 x + h1 y + h2) / K,
// (h3 x + h4 y + h5) / K) with K = h6 x + h7 y + h8.
struct ikHomography {
    double h[9];
};

// Gauss-Jordan elimination without scaling: rhs receives the solution and matrix (n x n,
// row order) is left diagonal. A column without a non-zero pivot is skipped, so a
// singular system gives no error. Always 0.
int ikSolveLinearSystem(double* matrix, double* rhs, int n);

// y = a x^2 + b x + c through three points. Always 0.
int ikParabolaThroughPoints(int x1, int y1, int x2, int y2, int x3, int y3, double* a, double* b,
                            double* c);

// The transform carrying (xk, yk) onto (Xk, Yk) for k = 1..4. Always 0.
int ikSolveHomography(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int X1,
                      int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4, ikHomography* out);

// Cuts the quadrilateral P1..P4 out of a gray (mode 2) or RGB (mode 4; only the low byte
// of the mode counts) and lays it onto Q1..Q4, nearest pixel, black outside the source.
// The output spans columns min(width, Qx..) to max(0, Qx..) and rows min(height, Qy..)
// to max(0, Qy..), both ends included; released with
// FreeMemory. 0, -4002 for another mode, -4001 out of memory.
int ikWarpPerspective(const uint8_t* image, int width, int height, int mode, int p1x, int p1y,
                      int p2x, int p2y, int p3x, int p3y, int p4x, int p4y, int q1x, int q1y,
                      int q2x, int q2y, int q3x, int q3y, int q4x, int q4y, uint8_t** out,
                      int* outWidth, int* outHeight);
