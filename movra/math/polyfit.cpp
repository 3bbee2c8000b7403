#include "movra/math/polyfit.h"

#include "movra/math/matrix.h"

#include <cstddef>
#include <stdexcept>
#include <string>

namespace movra::math {

std::vector<double> polyfit(int degree, const std::vector<std::pair<double, double>>& points,
                            const std::vector<double>& sigmas)
{
    if (degree < 0 || degree > max_polyfit_degree)
        throw std::invalid_argument("polynomial degree " + std::to_string(degree) + " outside 0.." +
                                    std::to_string(max_polyfit_degree));
    if (sigmas.size() < points.size())
        throw std::invalid_argument("fewer sigmas than points");

    const std::size_t n = static_cast<std::size_t>(degree) + 1;

    // Element (i, j) of the normal matrix is the weighted sum of x^(i+j), so it depends on
    // i + j alone: the 2n - 1 distinct sums are accumulated once, point by point in order,
    // and spread over the matrix afterwards. The powers of x come from one running product
    // per point instead of a pow call per term; the two agree up to rounding.
    std::vector<double> power_sums(2 * n - 1, 0.0);
    std::vector<double> rhs(n, 0.0);
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double x = points[k].first;
        const double y = points[k].second;
        const double variance = sigmas[k] * sigmas[k];
        double power = 1.0;
        for (std::size_t p = 0; p < n; ++p) {
            power_sums[p] += power / variance;
            rhs[p] += power * y / variance;
            power *= x;
        }
        for (std::size_t p = n; p < power_sums.size(); ++p) {
            power_sums[p] += power / variance;
            power *= x;
        }
    }

    matrix normal(n, n);
    matrix b(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            normal(i, j) = power_sums[i + j];
        b(i, 0) = rhs[i];
    }

    const matrix c = inverse(normal) * b;
    return c.data();
}

} // namespace movra::math
