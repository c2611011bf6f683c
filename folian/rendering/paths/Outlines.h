#pragma once

#include <vector>

#include "folian/rendering/state/PathStorage.h"

namespace Zorvane::Folian::DAL::Rendering {

// The (dash, gap) pairs a dash array gives: absolute values, an array of
// odd length read as itself twice, zero pairs skipped, a zero dash of a
// non-zero gap made gap x 0.001, at most 16 pairs.
std::vector<std::pair<double, double>> DashPairs(const std::vector<double>& dashArray);

// Whether every vertex of `path` stays finite under the matrix (sx, shy,
// shx, sy, tx, ty).
bool FiniteUnder(const PathStorage& path, const double* ctm);

// The length of `path`, closing segments included (user space).
double PathLength(const PathStorage& path);

// Whether `path` is one axis-aligned rectangle (four corners, closed);
// `box` gets x1, y1, x2, y2.
bool IsBox(const PathStorage& path, double box[4]);

// The stroker width of a non-zero line width under the thin-line rule.
double ThinLineWidth(double width, const double* ctm, double scaleX, double scaleY);

} // namespace Zorvane::Folian::DAL::Rendering
