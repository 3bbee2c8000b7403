#pragma once

#include <utility>
#include <vector>

namespace movra::math {

// Highest polynomial degree that polyfit accepts.
constexpr int max_polyfit_degree = 64;

// Weighted least-squares fit of a polynomial of the given degree to the points (x, y), each
// carrying the weight 1 / sigma^2. Returns degree + 1 coefficients, lowest power first.
//
// Throws std::invalid_argument for a degree outside 0 .. max_polyfit_degree and for fewer
// sigmas than points (extra sigmas are ignored). Too few distinct x values, or no points at
// all, are not rejected: the coefficients then come out as infinities or NaNs.
std::vector<double> polyfit(int degree, const std::vector<std::pair<double, double>>& points,
                            const std::vector<double>& sigmas);

} // namespace movra::math
