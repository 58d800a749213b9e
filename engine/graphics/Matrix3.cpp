/*
 * Implements row-major 3 x 3 products and the 2D transforms built on them. Each of Translate,
 * Rotate and Scale sets entries of a fresh identity and multiplies it in on the left.
 */
#include "engine/graphics/Matrix3.h"

#include <cmath>

namespace Zesty {

Matrix3::Matrix3() : m{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f} {}

Matrix3 Matrix3::operator*(const Matrix3& other) const {
    Matrix3 result;
    // Entry (row, col) is the dot product of this matrix's row with the other's column.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            result.m[row * 3 + col] = m[row * 3] * other.m[col] + m[row * 3 + 1] * other.m[3 + col] +
                                      m[row * 3 + 2] * other.m[6 + col];
    return result;
}

// Uses only the top two rows, so a third row other than (0, 0, 1) is ignored and there is no
// perspective divide.
void Matrix3::TransformPoint(float x, float y, float& outX, float& outY) const {
    const float rx = m[0] * x + m[1] * y + m[2];
    const float ry = m[3] * x + m[4] * y + m[5];
    outX = rx;
    outY = ry;
}

void Matrix3::TransformVector(float x, float y, float z, float& outX, float& outY, float& outZ) const {
    const float rx = m[0] * x + m[1] * y + m[2] * z;
    const float ry = m[3] * x + m[4] * y + m[5] * z;
    const float rz = m[6] * x + m[7] * y + m[8] * z;
    outX = rx;
    outY = ry;
    outZ = rz;
}

// Example: on the identity, Translate(5, 0) then Scale(2, 2) gives S . T, so (1, 0) goes to (6, 0)
// and then to (12, 0).
void Matrix3::Translate(float tx, float ty) {
    Matrix3 t;
    t.m[2] = tx;
    t.m[5] = ty;
    *this = t * *this;
}

// Maps (x, y) to (c x + s y, -s x + c y); at angle pi/2, (1, 0) goes to (0, -1).
void Matrix3::Rotate(float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix3 r;
    r.m[0] = c;
    r.m[1] = s;
    r.m[3] = -s;
    r.m[4] = c;
    *this = r * *this;
}

void Matrix3::Scale(float sx, float sy) {
    Matrix3 s;
    s.m[0] = sx;
    s.m[4] = sy;
    *this = s * *this;
}

bool Matrix3::operator==(const Matrix3& other) const {
    // Exact float comparison: two matrices that differ only by rounding are unequal.
    for (int i = 0; i < 9; ++i)
        if (m[i] != other.m[i])
            return false;
    return true;
}

} // namespace Zesty
