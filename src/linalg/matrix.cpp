/*
 * Dense matrix of doubles with multiplication, transposition and inversion by Gauss-Jordan
 * elimination with partial pivoting. Sizes are checked: a zero dimension, mismatched operands or a
 * non-square inverse throw, and so does a pivot too small relative to the largest entry.
 */
#include <oecore/core/exception.h>
#include <oecore/core/stringbuilder.h>
#include <oecore/linalg/matrix.h>

#include <cmath>
#include <utility>

namespace {

OmbString sizeText(const OmbMatrix& m) {
    OmbStringBuilder text;
    text << static_cast<long long>(m.rows()) << " x " << static_cast<long long>(m.columns());
    return text.str();
}

}  // namespace

OmbMatrix::OmbMatrix(std::size_t rows, std::size_t columns) : rows_(rows), columns_(columns) {
    // A zero dimension throws, so every matrix holds at least one value, all starting at zero.
    if (rows == 0 || columns == 0)
        OMB_THROW(MatrixSizeIllegal, OmbString(std::to_string(rows)), OmbString(std::to_string(columns)));
    values_.assign(rows * columns, 0.0);
}

OmbMatrix OmbMatrix::identity(std::size_t size) {
    OmbMatrix m(size, size);
    for (std::size_t i = 0; i < size; ++i) m(i, i) = 1;
    return m;
}

OmbMatrix operator*(const OmbMatrix& l, const OmbMatrix& r) {
    if (l.columns() != r.rows()) OMB_THROW(MatrixSizeMismatch, sizeText(l), sizeText(r), "OmbMatrix::operator*");
    OmbMatrix product(l.rows(), r.columns());
    for (std::size_t i = 0; i < l.rows(); ++i)
        for (std::size_t k = 0; k < l.columns(); ++k)
            for (std::size_t j = 0; j < r.columns(); ++j) product(i, j) += l(i, k) * r(k, j);
    return product;
}

OmbMatrix OmbMatrix::transposed() const {
    OmbMatrix t(columns_, rows_);
    for (std::size_t i = 0; i < rows_; ++i)
        for (std::size_t j = 0; j < columns_; ++j) t(j, i) = (*this)(i, j);
    return t;
}

OmbMatrix OmbMatrix::inverse() const {
    if (rows_ != columns_) OMB_THROW(MatrixSizeNotSquare, sizeText(*this), "OmbMatrix::inverse");
    const std::size_t n = rows_;
    OmbMatrix work = *this, inv = identity(n);
    double largest = 0;
    // The largest magnitude makes the singularity threshold relative to the matrix's scale.
    for (double v : values_) largest = std::max(largest, std::fabs(v));
    for (std::size_t col = 0; col < n; ++col) {
        std::size_t pivot = col;
        for (std::size_t r = col + 1; r < n; ++r)
            if (std::fabs(work(r, col)) > std::fabs(work(pivot, col))) pivot = r;
        // With a largest entry of 1e6, pivots up to 1e-8 throw. The negated comparison also throws
        // on NaN.
        if (!(std::fabs(work(pivot, col)) > 1e-14 * largest))
            OMB_THROW(NonInvertibleTransform, OmbString::literal("matrix of size ") + sizeText(*this));
        for (std::size_t j = 0; j < n; ++j)
            std::swap(work(col, j), work(pivot, j)), std::swap(inv(col, j), inv(pivot, j));
        const double scale = work(col, col);
        // After the division the pivot is 1.
        for (std::size_t j = 0; j < n; ++j) work(col, j) /= scale, inv(col, j) /= scale;
        for (std::size_t r = 0; r < n; ++r) {
            // Every other row is cleared in this column, not only the rows below it, so work ends
            // as the identity and inv as the inverse.
            if (r == col || work(r, col) == 0) continue;
            const double factor = work(r, col);
            for (std::size_t j = 0; j < n; ++j) work(r, j) -= factor * work(col, j), inv(r, j) -= factor * inv(col, j);
        }
    }
    return inv;
}
