#pragma once
// A colour as red, green, blue and alpha components in [0, 1].

namespace tsv::ui {

struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static Color calibratedRGB(double r, double g, double b, double a) { return Color{r, g, b, a}; }
    static Color white() { return Color{1.0, 1.0, 1.0, 1.0}; }
    static Color black() { return Color{0.0, 0.0, 0.0, 1.0}; }
};

}  // namespace tsv::ui
