#pragma once
// How a bar slider lays its range along the bar and how far a drag moves it. The bar
// shows a position from 0 (its low end) to 1 (its high end); the scale turns values
// into positions and back. Times get a curve that gives the short ones room (5 ms,
// 37 ms and 375 ms all have their own stretch of a bar 100 points wide, and 4 s is
// its end); Out follows its fader curve; ratios run on a logarithmic scale.
//
// A drag moves the position by the pointer's travel over dragSpan() points (ten
// times less with Shift), from where the value was when the button went down.
namespace tsv::editor {

class BarScale {
public:
    enum class Curve {
        Linear,        // position = (value - min) / (max - min)
        Time,          // value - min = v0 ((1 + (max - min) / v0)^position - 1), v0 = kTimeKnee
        Fader,         // value - min = (max - min) position^3
        Logarithmic,   // value = min (max / min)^position; linear when min is not above 0
    };

    static constexpr double kTimeKnee = 0.02;            // seconds: below it the curve is nearly linear
    static constexpr double kDragSpan = 200.0;           // points of drag for the whole range
    static constexpr double kTimeDragSpan = 640.0;       // the same for times: 2.3 ms per point at 250 ms
    static constexpr double kFineFactor = 0.1;           // a Shift-drag's share of the pointer's travel

    BarScale() = default;
    explicit BarScale(Curve curve) : curve_(curve) {}
    // The scale of a parameter's bar (parameters/ParameterEntries.h).
    static BarScale forParameter(int index);

    Curve curve() const { return curve_; }
    // Position 0 ... 1 of a value of the range [min, max] (values outside are held at the ends).
    double position(double value, double min, double max) const;
    // The value at a position (held within 0 ... 1).
    double value(double position, double min, double max) const;
    double dragSpan() const { return curve_ == Curve::Time ? kTimeDragSpan : kDragSpan; }

private:
    Curve curve_ = Curve::Linear;
};

}  // namespace tsv::editor
