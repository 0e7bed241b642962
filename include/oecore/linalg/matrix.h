// OmbMatrix: a small dense matrix of doubles, row by row, for fits and
// georeferencing where a 2D affine transform is not enough. A value type.
#pragma once

#include <cstddef>
#include <vector>

class OmbMatrix {
public:
    // rows x columns zeros; OmbXMatrixSizeIllegal for a zero dimension.
    OmbMatrix(std::size_t rows, std::size_t columns);
    static OmbMatrix identity(std::size_t size);

    std::size_t rows() const noexcept { return rows_; }
    std::size_t columns() const noexcept { return columns_; }
    double& operator()(std::size_t row, std::size_t column) { return values_[row * columns_ + column]; }
    double operator()(std::size_t row, std::size_t column) const { return values_[row * columns_ + column]; }
    friend bool operator==(const OmbMatrix&, const OmbMatrix&) = default;

    // OmbXMatrixSizeMismatch when the inner sizes differ.
    friend OmbMatrix operator*(const OmbMatrix& l, const OmbMatrix& r);
    OmbMatrix transposed() const;
    // Gauss-Jordan with partial pivoting; OmbXMatrixSizeNotSquare, and
    // OmbXNonInvertibleTransform for a singular matrix.
    OmbMatrix inverse() const;

private:
    std::size_t rows_;
    std::size_t columns_;
    std::vector<double> values_;
};
