/*
 * Tests of the row-major dense matrix: zero-filled construction with bounds-checked access, size
 * overflow, products and their shape checks, and inversion including pivoting, singular and empty
 * input. make fills a matrix from a flat row-major list, and expect_near compares shapes first and
 * then every element within a tolerance.
 */
#include "movra/math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <vector>

using movra::math::matrix;

namespace {

// values.at throws out_of_range when the list is shorter than rows × columns, so a mistyped case
// fails loudly instead of reading past the vector.
matrix make(std::size_t rows, std::size_t columns, const std::vector<double>& values)
{
    matrix m(rows, columns);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c)
            m(r, c) = values.at(r * columns + c);
    return m;
}

void expect_near(const matrix& actual, const matrix& expected, double tolerance)
{
    ASSERT_EQ(actual.rows(), expected.rows());
    ASSERT_EQ(actual.columns(), expected.columns());
    // Shapes are asserted first, so both data vectors can be indexed with the same bound.
    for (std::size_t i = 0; i < actual.data().size(); ++i)
        EXPECT_NEAR(actual.data()[i], expected.data()[i], tolerance) << "element " << i;
}

} // namespace

TEST(Matrix, ConstructorZeroFillsRowMajor)
{
    matrix m(2, 3);
    EXPECT_EQ(m.rows(), 2u);
    EXPECT_EQ(m.columns(), 3u);
    EXPECT_EQ(m.data(), std::vector<double>(6, 0.0));
    m(1, 0) = 7.0;
    // Row 1, column 0 of a 2 × 3 matrix is flat index 1 × 3 + 0 = 3, which pins row-major storage.
    EXPECT_EQ(m.data()[3], 7.0);
    EXPECT_THROW(m(2, 0), std::out_of_range);
    EXPECT_THROW(m(0, 3), std::out_of_range);
}

TEST(Matrix, SizeOverflowThrows)
{
    // max/2 + 1 times 2 exceeds the range of size_t, so the element count would wrap to zero; the
    // constructor must throw length_error instead of allocating the wrapped size.
    const std::size_t huge = std::numeric_limits<std::size_t>::max() / 2 + 1;
    EXPECT_THROW(matrix(huge, 2), std::length_error);
    EXPECT_THROW(matrix(2, huge), std::length_error);
}

TEST(Matrix, Product)
{
    const matrix a = make(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});
    const matrix v = make(3, 1, {1, -1, 2});
    const matrix p = a * v;
    EXPECT_EQ(p.rows(), 3u);
    EXPECT_EQ(p.columns(), 1u);
    // Worked rows: 1 − 2 + 6 = 5, 4 − 5 + 12 = 11, 7 − 8 + 20 = 19.
    EXPECT_EQ(p.data(), (std::vector<double>{5, 11, 19}));

    const matrix wide = make(2, 3, {1, 0, 2, 0, 1, 0});
    const matrix tall = make(3, 2, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ((wide * tall).data(), (std::vector<double>{11, 14, 3, 4}));
    EXPECT_EQ((tall * wide).rows(), 3u);
}

TEST(Matrix, ProductOfMismatchedSizesThrows)
{
    // The inner sizes differ: 3 against 2, then 3 against 1.
    EXPECT_THROW(matrix(3, 3) * matrix(2, 1), std::invalid_argument);
    EXPECT_THROW(matrix(1, 3) * matrix(1, 3), std::invalid_argument);
}

TEST(Matrix, InverseOfNonSquareThrows)
{
    EXPECT_THROW(inverse(matrix(2, 3)), std::invalid_argument);
    EXPECT_THROW(inverse(matrix(3, 1)), std::invalid_argument);
}

struct InverseCase {
    const char* name;
    std::size_t n;
    std::vector<double> m;
    std::vector<double> expected;
};

TEST(Matrix, Inverse)
{
    // In the zero-pivot case, row 1 minus twice row 0 is {0, 0, −1}, so the pivot at (1, 1) is
    // zero and elimination must exchange with row 2 ({0, −1, −3}) to go on.
    const InverseCase cases[] = {
        {"diagonal", 2, {2, 0, 0, 4}, {0.5, 0, 0, 0.25}},
        // Zero on the diagonal from the start: needs a row exchange.
        {"swap", 2, {0, 1, 1, 0}, {0, 1, 1, 0}},
        // Leading 2x2 block singular: the second pivot becomes zero without an exchange.
        {"zero second pivot", 3, {1, 2, 3, 2, 4, 5, 3, 5, 6}, {1, -3, 2, -3, 3, -1, 2, -1, 0}},
        {"permutation", 3, {0, 0, 2, 0, 4, 0, 8, 0, 0}, {0, 0, 0.125, 0, 0.25, 0, 0.5, 0, 0}},
    };
    for (const InverseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const matrix m = make(c.n, c.n, c.m);
        const matrix inv = inverse(m);
        expect_near(inv, make(c.n, c.n, c.expected), 1e-12);
        matrix identity(c.n, c.n);
        for (std::size_t i = 0; i < c.n; ++i)
            identity(i, i) = 1.0;
        // Checking m × inv against the identity as well guards against an expected list that is
        // itself wrong.
        expect_near(m * inv, identity, 1e-12);
    }
}

TEST(Matrix, InverseOfSingularMatrixIsNotFinite)
{
    // These are a rank-one matrix and the zero matrix; only some element being infinite or NaN is
    // required, not which one.
    for (const matrix& m : {make(2, 2, {1, 2, 2, 4}), matrix(2, 2)}) {
        const matrix inv = inverse(m);
        bool all_finite = true;
        for (double v : inv.data())
            all_finite = all_finite && std::isfinite(v);
        EXPECT_FALSE(all_finite);
    }
}

TEST(Matrix, InverseOfEmptyMatrixIsEmpty)
{
    // A 0 × 0 matrix is square, so it passes the shape check and yields an empty result instead of
    // throwing.
    EXPECT_TRUE(inverse(matrix(0, 0)).data().empty());
}
