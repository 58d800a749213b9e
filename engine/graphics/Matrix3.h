#pragma once

namespace Zesty {

// 3 x 3 float matrix of the 2D image transforms, stored by rows:
// m[0] m[1] m[2] / m[3] m[4] m[5] / m[6] m[7] m[8]. A point (x, y) maps to
// (m0 x + m1 y + m2, m3 x + m4 y + m5).
class Matrix3 {
public:
    float m[9];

    Matrix3(); // identity

    Matrix3 operator*(const Matrix3& other) const; // this . other

    void TransformPoint(float x, float y, float& outX, float& outY) const;
    void TransformVector(float x, float y, float z, float& outX, float& outY, float& outZ) const;

    // Each step multiplies on the left: M = T . M, so it applies after what M already does.
    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);

    bool operator==(const Matrix3& other) const;
    bool operator!=(const Matrix3& other) const { return !(*this == other); }
};

} // namespace Zesty
