/*
 * Checks Matrix3 arithmetic and Transform, which keeps translate, rotate and scale steps either in
 * a simple form of separate fields or, after certain step orders, as a matrix flagged by
 * mMatrixForm. Each test starts from a fresh object and applies steps in order. It then compares
 * fields, or GetMatrix, with matrices written out with Make or built from the same steps on a
 * Matrix3.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/graphics/Matrix3.h"
#include "engine/graphics/Transform.h"

using Zesty::Matrix3;
using Zesty::Transform;

namespace {

// A float approximation of pi, so quarter turns come out near, not exact, and their checks use a
// tolerance.
constexpr float kPi = 3.14159265358979f;

Matrix3 Make(std::initializer_list<float> values) {
    Matrix3 m;
    int i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

// Compares all nine elements within 1e-5 and names the index of any mismatch. It serves where
// sines and cosines rule out exact equality.
void ExpectNear(const Matrix3& actual, const Matrix3& expected) {
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << "element " << i;
}

TEST(Matrix3, IdentityAndProduct) {
    EXPECT_EQ(Matrix3(), Make({1, 0, 0, 0, 1, 0, 0, 0, 1}));
    const Matrix3 a = Make({1, 2, 3, 4, 5, 6, 7, 8, 9});
    const Matrix3 b = Make({9, 8, 7, 6, 5, 4, 3, 2, 1});
    // Row i of a with column j of b.
    EXPECT_EQ(a * b, Make({30, 24, 18, 84, 69, 54, 138, 114, 90}));
    EXPECT_EQ(a * Matrix3(), a);
}

TEST(Matrix3, PointAndVector) {
    const Matrix3 a = Make({1, 2, 3, 4, 5, 6, 7, 8, 9});
    float x, y, z;
    // A point takes an implicit third coordinate of 1: x = 1 + 2 + 3 = 6 and y = 4 + 5 + 6 = 15.
    a.TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 6);
    EXPECT_FLOAT_EQ(y, 15);
    // A vector uses its given third value: x = 1 + 0 + 6 = 7, y = 4 + 0 + 12 = 16 and z = 7 + 0 +
    // 18 = 25.
    a.TransformVector(1, 0, 2, x, y, z);
    EXPECT_FLOAT_EQ(x, 7);
    EXPECT_FLOAT_EQ(y, 16);
    EXPECT_FLOAT_EQ(z, 25);
}

TEST(Matrix3, RotateQuarterTurnMapsXAxisUp) {
    Matrix3 m;
    m.Rotate(kPi / 2);
    float x, y;
    // A positive angle turns (1, 0) toward negative y.
    m.TransformPoint(1, 0, x, y);
    EXPECT_NEAR(x, 0.0f, 1e-6f);
    EXPECT_NEAR(y, -1.0f, 1e-6f);
}

TEST(Matrix3, StepsApplyAfterWhatIsThere) {
    Matrix3 m;
    m.Scale(2, 3);
    m.Translate(10, 20); // scale first, then move
    float x, y;
    // (1, 1) scales to (2, 3) and then moves by (10, 20) to (12, 23).
    m.TransformPoint(1, 1, x, y);
    EXPECT_FLOAT_EQ(x, 12);
    EXPECT_FLOAT_EQ(y, 23);
}

TEST(Transform, FreshTransformIsIdentity) {
    Transform t;
    EXPECT_EQ(t.GetMatrix(), Matrix3());
    EXPECT_FALSE(t.mMatrixForm);
}

TEST(Transform, MirrorScaleStaysSimpleOnceOnly) {
    Transform t;
    // One scale of exactly -1 on x keeps the simple form and stores -1 in mScaleX. A second one
    // turns the transform into matrix form, where the two mirrors cancel to the identity.
    t.Scale(-1, 1);
    EXPECT_FALSE(t.mMatrixForm);
    EXPECT_TRUE(t.mScaled);
    EXPECT_FLOAT_EQ(t.mScaleX, -1);
    t.Scale(-1, 1);
    EXPECT_TRUE(t.mMatrixForm);
    EXPECT_EQ(t.GetMatrix(), Make({1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(Transform, WhichStepsKeepTheSimpleForm) {
    struct Case {
        const char* name;
        void (*steps)(Transform&);
        bool matrixForm;
    } cases[] = {
        {"scale after translate", [](Transform& t) { t.Translate(5, 0); t.Scale(2, 2); }, true},
        {"translate after scale", [](Transform& t) { t.Scale(2, 2); t.Translate(5, 0); }, false},
        {"rotate after scale", [](Transform& t) { t.Scale(2, 2); t.Rotate(0.5f); }, true},
        {"scale after rotate", [](Transform& t) { t.Rotate(0.5f); t.Scale(2, 2); }, true},
        {"negative y scale", [](Transform& t) { t.Scale(1, -1); }, true},
        {"negative x scale not a mirror", [](Transform& t) { t.Scale(-2, 1); }, true},
        {"two scales", [](Transform& t) { t.Scale(2, 3); t.Scale(0.5f, 2); }, false},
        {"rotate translate rotate", [](Transform& t) { t.Rotate(0.25f); t.Translate(3, 4); t.Rotate(0.5f); }, false},
    };
    // A fresh Transform per case keeps one case's steps out of the next.
    for (const Case& c : cases) {
        Transform t;
        c.steps(t);
        EXPECT_EQ(t.mMatrixForm, c.matrixForm) << c.name;
    }
}

TEST(Transform, TranslationsGoToTheRightSlot) {
    Transform t;
    t.Translate(1, 2);
    t.Rotate(0.25f);
    t.Translate(3, 4);
    t.Rotate(0.5f);
    // The translate before the first rotate lands in the first slot and the one after it in the
    // second. The angles add: 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(t.mTransX1, 1);
    EXPECT_FLOAT_EQ(t.mTransY1, 2);
    EXPECT_FLOAT_EQ(t.mTransX2, 3);
    EXPECT_FLOAT_EQ(t.mTransY2, 4);
    EXPECT_FLOAT_EQ(t.mAngle, 0.75f);

    Transform s;
    s.Scale(2, 3);
    s.Scale(0.5f, 2);
    // Repeated scales multiply per axis: 2 * 0.5 = 1 and 3 * 2 = 6.
    EXPECT_FLOAT_EQ(s.mScaleX, 1);
    EXPECT_FLOAT_EQ(s.mScaleY, 6);
}

// The matrix of the simple form equals T(t2) . X . T(t1) built by hand.
TEST(Transform, SimpleFormMatrix) {
    {
        Transform t;
        t.Translate(1, 2);
        t.Rotate(0.25f);
        t.Translate(3, 4);
        t.Rotate(0.5f);
        Matrix3 expected;
        expected.Translate(1, 2);
        expected.Rotate(0.75f);
        expected.Translate(3, 4);
        ExpectNear(t.GetMatrix(), expected);
    }
    {
        Transform t;
        t.Scale(-1, 2);
        t.Translate(7, -3);
        // A translate after a scale leaves 7 and -3 unscaled, while the diagonal carries -1 and 2.
        ExpectNear(t.GetMatrix(), Make({-1, 0, 7, 0, 2, -3, 0, 0, 1}));
    }
}

// Once in matrix form every step multiplies the matrix on the left, after a point's
// earlier steps.
TEST(Transform, MatrixFormAppliesStepsInOrder) {
    Transform t;
    t.Translate(5, 0);
    t.Scale(2, 2);   // switches to the matrix
    t.Rotate(kPi / 2);
    t.Translate(1, 1);
    float x, y;
    // The 1e-4 tolerance covers the float pi, which leaves the rotation slightly off a quarter
    // turn.
    t.GetMatrix().TransformPoint(0, 0, x, y);
    // (0,0) -> (5,0) -> (10,0) -> rotated (0,-10) -> (1,-9)
    EXPECT_NEAR(x, 1.0f, 1e-4f);
    EXPECT_NEAR(y, -9.0f, 1e-4f);
}

TEST(Transform, MatrixIsRebuiltAfterAChange) {
    Transform t;
    t.Translate(1, 1);
    // The first Translate puts 1 in the element read here and the second raises it to 3, so
    // GetMatrix must reflect steps made after an earlier call.
    EXPECT_FLOAT_EQ(t.GetMatrix().m[2], 1);
    t.Translate(2, 0);
    EXPECT_FLOAT_EQ(t.GetMatrix().m[2], 3);
}

} // namespace
