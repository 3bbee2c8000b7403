/*
 * Tests of the weighted least-squares polynomial fit, whose coefficients come back lowest power
 * first. The main test compares the result with a term-by-term solution of the normal equations
 * built with the library's own matrix and inverse. Closed-form cases follow: an exact line, a
 * weighted mean, an exact quadratic, and scaled sigmas. Degenerate data must give non-finite
 * coefficients rather than throw. Too few sigmas and a degree outside 0 to 64 must throw
 * invalid_argument.
 */
#include "movra/math/polyfit.h"

#include "movra/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

using movra::math::polyfit;

namespace {

using Points = std::vector<std::pair<double, double>>;

bool any_not_finite(const std::vector<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return true;
    return false;
}

// The normal equations written out term by term: M(i, j) = sum of x^(i+j) / sigma^2 with
// pow, b(i) = sum of x^i * y / sigma^2, coefficients = inverse(M) * b.
std::vector<double> literal_fit(int degree, const Points& points, const std::vector<double>& sigmas)
{
    // A degree d fit has d + 1 coefficients, so the normal matrix is (d+1) × (d+1) and b is one
    // column.
    const std::size_t n = static_cast<std::size_t>(degree) + 1;
    movra::math::matrix m(n, n), b(n, 1);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j)
            for (std::size_t k = 0; k < points.size(); ++k)
                m(i, j) += std::pow(points[k].first, double(i + j)) / (sigmas[k] * sigmas[k]);
        for (std::size_t k = 0; k < points.size(); ++k)
            b(i, 0) += std::pow(points[k].first, double(i)) * points[k].second / (sigmas[k] * sigmas[k]);
    }
    // The (d+1) × 1 product's row-major data is the coefficient list itself.
    return (inverse(m) * b).data();
}

} // namespace

TEST(Polyfit, MatchesTheNormalEquationsTermByTerm)
{
    // A fixed seed makes every failure reproducible.
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int degree : {1, 5, 9}) {
        Points points;
        std::vector<double> sigmas;
        for (int k = 0; k < 300; ++k) {
            const double x = unit(random);
            points.emplace_back(x, std::sin(3 * x) + 0.1 * unit(random));
            // Sigmas fall in [0.05, 1.05), so every weight 1/sigma² stays positive and finite.
            sigmas.push_back(0.05 + std::fabs(unit(random)));
        }
        const std::vector<double> expected = literal_fit(degree, points, sigmas);
        const std::vector<double> c = polyfit(degree, points, sigmas);
        ASSERT_EQ(c.size(), expected.size());
        // The tolerance is relative (1e-9) plus a small absolute floor (1e-12), so coefficients
        // near zero are not held to a relative bound they cannot meet.
        for (std::size_t i = 0; i < c.size(); ++i)
            EXPECT_NEAR(c[i], expected[i], 1e-9 * std::fabs(expected[i]) + 1e-12)
                << "degree " << degree << " coefficient " << i;
    }
}

TEST(Polyfit, StraightLineThroughExactPoints)
{
    // The points lie exactly on y = 1 + 2x, so c[0] is 1 and c[1] is 2.
    const std::vector<double> c = polyfit(1, {{0, 1}, {1, 3}, {2, 5}}, {1, 1, 1});
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    EXPECT_NEAR(c[1], 2.0, 1e-12);
}

TEST(Polyfit, DegreeZeroIsWeightedMean)
{
    const Points points{{0, 1}, {1, 4}, {5, -2}, {7, 10}};
    const std::vector<double> sigmas{1, 0.5, 2, 4};
    // The weights 1/sigma² here are 1, 4, 0.25 and 0.0625, so the point at y = 4 dominates the
    // mean.
    double num = 0, den = 0;
    for (std::size_t k = 0; k < points.size(); ++k) {
        num += points[k].second / (sigmas[k] * sigmas[k]);
        den += 1 / (sigmas[k] * sigmas[k]);
    }
    const std::vector<double> c = polyfit(0, points, sigmas);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0], num / den, 1e-12);
}

TEST(Polyfit, KnownQuadraticWithUnequalSigmas)
{
    // Points on y = 2 - 3x + 0.5x^2; every weighting must give the same exact fit.
    Points points;
    std::vector<double> sigmas;
    // x runs from −2.25 to 3 in steps of 0.75 over eight points, while sigma grows from 0.1 to
    // 2.2.
    for (int i = -3; i <= 4; ++i) {
        const double x = i * 0.75;
        points.emplace_back(x, 2 - 3 * x + 0.5 * x * x);
        sigmas.push_back(0.1 + 0.3 * (i + 3));
    }
    const std::vector<double> c = polyfit(2, points, sigmas);
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 2.0, 1e-10);
    EXPECT_NEAR(c[1], -3.0, 1e-10);
    EXPECT_NEAR(c[2], 0.5, 1e-10);
}

TEST(Polyfit, DoubledSigmasLeaveCoefficientsUnchanged)
{
    const Points points{{-1, 0.3}, {-0.5, 1.1}, {0, 0.9}, {0.4, 2.5}, {1, 1.7}, {1.5, 3.2}};
    std::vector<double> sigmas{0.2, 0.5, 1, 0.3, 0.7, 0.4};
    // Doubling every sigma scales every weight by 1/4, which cancels between the matrix and b, so
    // the coefficients must agree to double precision.
    const std::vector<double> c = polyfit(3, points, sigmas);
    for (double& s : sigmas)
        s *= 2;
    const std::vector<double> doubled = polyfit(3, points, sigmas);
    ASSERT_EQ(doubled.size(), c.size());
    for (std::size_t i = 0; i < c.size(); ++i)
        EXPECT_DOUBLE_EQ(doubled[i], c[i]) << "coefficient " << i;
}

TEST(Polyfit, TooFewDistinctXGiveNonFiniteCoefficients)
{
    // Not an error: the caller passes infinities and NaNs on as they come.
    EXPECT_TRUE(any_not_finite(polyfit(1, {}, {})));
    // With no points the normal matrix is all zero; with one distinct x it has rank one for a
    // line; two points cannot fix three coefficients.
    EXPECT_TRUE(any_not_finite(polyfit(1, {{2, 1}, {2, 3}}, {1, 1})));
    EXPECT_TRUE(any_not_finite(polyfit(2, {{0, 1}, {1, 3}}, {1, 1})));
}

TEST(Polyfit, RejectsFewerSigmasThanPoints)
{
    // Two sigmas for three points throw, and so does one point with none.
    EXPECT_THROW(polyfit(1, {{0, 1}, {1, 3}, {2, 5}}, {1, 1}), std::invalid_argument);
    EXPECT_THROW(polyfit(0, {{0, 1}}, {}), std::invalid_argument);
    // Extra sigmas are ignored.
    EXPECT_EQ(polyfit(1, {{0, 1}, {1, 3}}, {1, 1, 0}).size(), 2u);
}

TEST(Polyfit, RejectsDegreeOutOfRange)
{
    // A thousand equal points make the degree alone decide.
    const Points points(1000, {0.5, 1.0});
    const std::vector<double> sigmas(points.size(), 1.0);
    for (int degree : {-1, -2, 65, 100000, 2147483647})
        EXPECT_THROW(polyfit(degree, points, sigmas), std::invalid_argument) << degree;
    // The upper bound 64 is inclusive, and no points are needed to get its 65 coefficients.
    EXPECT_EQ(polyfit(64, {}, {}).size(), 65u);
}
