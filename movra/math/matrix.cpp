#include "movra/math/matrix.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace movra::math {

namespace {

std::size_t element_count(std::size_t rows, std::size_t columns)
{
    if (columns != 0 && rows > std::numeric_limits<std::size_t>::max() / columns)
        throw std::length_error("matrix size overflows");
    return rows * columns;
}

} // namespace

matrix::matrix(std::size_t rows, std::size_t columns)
    : data_(element_count(rows, columns), 0.0), rows_(rows), columns_(columns)
{}

double& matrix::operator()(std::size_t r, std::size_t c)
{
    if (r >= rows_ || c >= columns_)
        throw std::out_of_range("matrix element out of range");
    return data_[r * columns_ + c];
}

double matrix::operator()(std::size_t r, std::size_t c) const
{
    if (r >= rows_ || c >= columns_)
        throw std::out_of_range("matrix element out of range");
    return data_[r * columns_ + c];
}

matrix inverse(const matrix& m)
{
    if (m.rows_ != m.columns_)
        throw std::invalid_argument("inverse of a matrix that is not square");
    const std::size_t n = m.columns_;
    std::vector<double> a = m.data_;
    matrix result(n, n);
    double* r = result.data_.data();
    for (std::size_t i = 0; i < n; ++i)
        r[i * n + i] = 1.0;

    for (std::size_t i = 0; i < n; ++i) {
        // Bring the largest remaining entry of column i onto the diagonal, so that an
        // invertible matrix with a zero on its diagonal still inverts and small pivots do
        // not blow up rounding errors. A column of zeros leaves a zero pivot: the division
        // below then fills the result with infinities or NaNs, which is how a singular
        // matrix shows.
        std::size_t best = i;
        double best_size = std::fabs(a[i * n + i]);
        for (std::size_t k = i + 1; k < n; ++k) {
            const double size = std::fabs(a[k * n + i]);
            if (size > best_size) {
                best = k;
                best_size = size;
            }
        }
        if (best != i) {
            for (std::size_t l = 0; l < n; ++l) {
                std::swap(a[i * n + l], a[best * n + l]);
                std::swap(r[i * n + l], r[best * n + l]);
            }
        }

        const double pivot = a[i * n + i];
        for (std::size_t l = 0; l < n; ++l) {
            a[i * n + l] /= pivot;
            r[i * n + l] /= pivot;
        }
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i)
                continue;
            const double d = a[k * n + i];
            for (std::size_t l = 0; l < n; ++l) {
                a[k * n + l] -= d * a[i * n + l];
                r[k * n + l] -= d * r[i * n + l];
            }
        }
    }
    return result;
}

matrix operator*(const matrix& a, const matrix& b)
{
    if (a.columns_ != b.rows_)
        throw std::invalid_argument("matrix product of mismatched sizes");
    const std::size_t inner = a.columns_;
    const std::size_t cols = b.columns_;
    matrix result(a.rows_, cols);
    for (std::size_t i = 0; i < a.rows_; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < inner; ++k)
                sum += b.data_[k * cols + j] * a.data_[i * inner + k];
            result.data_[i * cols + j] = sum;
        }
    }
    return result;
}

} // namespace movra::math
