/*
 * Builds a 2D transform in the simple form its header describes for as long as each step fits, and
 * in its matrix afterwards. Translate, Rotate and Scale either update the simple fields and mark
 * the matrix stale, or, once mMatrixForm is set, change mMatrix directly; GetMatrix rebuilds from
 * the simple fields only while they are stale.
 */
#include "engine/graphics/Transform.h"

namespace Zesty {

Transform::Transform() = default;

void Transform::Translate(float tx, float ty) {
    if (mMatrixForm) {
        mMatrix.Translate(tx, ty);
        return;
    }
    mNeedsRebuild = true;
    // Translations after a rotation or scale go outside it; earlier ones stay in the first
    // translation.
    if (mRotated || mScaled) {
        mTransX2 += tx;
        mTransY2 += ty;
    } else {
        mTransX1 += tx;
        mTransY1 += ty;
    }
}

void Transform::Rotate(float angle) {
    if (mMatrixForm) {
        mMatrix.Rotate(angle);
        return;
    }
    // The simple form holds a rotation or a scale, not both, so rotating a scaled transform
    // switches to the matrix.
    if (!mScaled) {
        mNeedsRebuild = true;
        mRotated = true;
        mAngle += angle;
        return;
    }
    mMatrixForm = true;
    BuildMatrix();
    mMatrix.Rotate(angle);
}

void Transform::Scale(float sx, float sy) {
    if (mMatrixForm) {
        mMatrix.Scale(sx, sy);
        return;
    }
    // The simple form only holds a scale applied straight after the first translation,
    // and the only negative x scale it holds is an exact mirror.
    const bool fits = !mRotated && mTransX1 == 0.0f && mTransY1 == 0.0f && sy >= 0.0f &&
                      (sx >= 0.0f || sx * mScaleX == -1.0f);
    // Example: mScaleX 1 and sx -1 fit, giving -1; a second sx of -1 would make the product 1,
    // which does not fit.
    if (fits) {
        mNeedsRebuild = true;
        mScaled = true;
        mScaleX *= sx;
        mScaleY *= sy;
        return;
    }
    // The matrix is built from the simple fields once; mNeedsRebuild then stays false, so later
    // matrix steps are never overwritten.
    mMatrixForm = true;
    BuildMatrix();
    mMatrix.Scale(sx, sy);
}

void Transform::BuildMatrix() {
    if (!mNeedsRebuild)
        return;
    mMatrix = Matrix3();
    mMatrix.m[2] = mTransX1;
    mMatrix.m[5] = mTransY1;
    if (mScaled) {
        mMatrix.m[0] = mScaleX;
        mMatrix.m[4] = mScaleY;
    } else if (mRotated) {
        mMatrix.Rotate(mAngle);
    }
    if (mTransX2 != 0.0f || mTransY2 != 0.0f)
        mMatrix.Translate(mTransX2, mTransY2);
    mNeedsRebuild = false;
}

const Matrix3& Transform::GetMatrix() {
    BuildMatrix();
    return mMatrix;
}

} // namespace Zesty
