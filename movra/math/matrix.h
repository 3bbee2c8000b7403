#pragma once

#include <cstddef>
#include <vector>

namespace movra::math {

// A dense matrix of doubles stored row by row: element (r, c) is data()[r * columns() + c].
// A column vector is a matrix with one column.
class matrix {
public:
    // Zero-filled rows x columns matrix; throws std::length_error when the element count
    // does not fit in memory arithmetic.
    matrix(std::size_t rows, std::size_t columns);

    std::size_t rows() const noexcept { return rows_; }
    std::size_t columns() const noexcept { return columns_; }

    // Checked element access; throws std::out_of_range outside the matrix.
    double& operator()(std::size_t r, std::size_t c);
    double operator()(std::size_t r, std::size_t c) const;

    // The rows x columns elements, row-major.
    const std::vector<double>& data() const noexcept { return data_; }

private:
    friend matrix inverse(const matrix& m);
    friend matrix operator*(const matrix& a, const matrix& b);

    std::vector<double> data_;
    std::size_t rows_;
    std::size_t columns_;
};

// Inverse of a square matrix by Gauss-Jordan elimination with partial pivoting.
// Throws std::invalid_argument for a matrix that is not square. A singular matrix is not
// rejected: a pivot that comes out exactly zero fills the result with infinities or NaNs,
// one that is only nearly zero gives huge values.
matrix inverse(const matrix& m);

// The product a b, of size rows(a) x columns(b). Throws std::invalid_argument when
// columns(a) != rows(b).
matrix operator*(const matrix& a, const matrix& b);

} // namespace movra::math
