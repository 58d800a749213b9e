#pragma once
#include "core/StreamObject.h"

namespace quarn::lexorb {

class Word;

// Points of a word, before the skills' multiplier; the x2 bonus multiplies them.
class PointsCalculator : public io::Object {
public:
    virtual void multiply(float factor) = 0;
    virtual void reset_multiplier() = 0;
    virtual int points(const Word& word) const = 0;
    virtual float multiplier() const = 0;
};

// Price-group points summed over the cells, times the length factor and the multiplier.
class SimplePointsCalculator : public PointsCalculator {
public:
    void save(io::OStream& out) const override;
    void load(io::IStream& in) override;
    void multiply(float factor) override { multiplier_ *= factor; }
    void reset_multiplier() override { multiplier_ = 1.0f; }
    int points(const Word& word) const override;
    float multiplier() const override { return multiplier_; }

private:
    float multiplier_ = 1.0f;
};

} // namespace quarn::lexorb
