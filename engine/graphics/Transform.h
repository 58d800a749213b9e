#pragma once
#include "engine/graphics/Matrix3.h"

namespace Zesty {

// A transform built step by step. It keeps the simple form
// T(tx2, ty2) . X . T(tx1, ty1), X a rotation or a scale or nothing, for as long as the
// steps allow, so that drawing can use a plain, mirrored, stretched or rotated blit; a
// step that does not fit switches it to its matrix for good.
class Transform {
public:
    Transform();

    void Translate(float tx, float ty);
    void Rotate(float angle);
    void Scale(float sx, float sy);

    void BuildMatrix();
    const Matrix3& GetMatrix();

    Matrix3 mMatrix;
    bool mNeedsRebuild = true;
    bool mMatrixForm = false;
    bool mRotated = false;
    bool mScaled = false;
    float mTransX1 = 0.0f;
    float mTransY1 = 0.0f;
    float mTransX2 = 0.0f;
    float mTransY2 = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mAngle = 0.0f;
};

} // namespace Zesty
