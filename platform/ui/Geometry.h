#pragma once
// Points, sizes and rectangles of the view layer. Coordinates are in points with the
// origin at the lower left and y growing upward, unless a view says it is flipped.
#include <algorithm>

namespace tsv::ui {

struct Point {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    bool isEmpty() const { return !(size.width > 0.0) || !(size.height > 0.0); }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// True when p lies inside r: the lower and left edges belong to the rectangle, the
// upper and right edges do not. An empty rectangle contains no point.
inline bool pointInRect(Point p, const Rect& r) {
    return !r.isEmpty() && p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

// The common part of two rectangles, or the zero rectangle when they do not overlap
// or either of them is empty (a negative width or height counts as empty).
inline Rect intersectionRect(const Rect& a, const Rect& b) {
    if (a.isEmpty() || b.isEmpty()) return Rect{};
    const double x0 = std::max(a.minX(), b.minX());
    const double y0 = std::max(a.minY(), b.minY());
    const double x1 = std::min(a.maxX(), b.maxX());
    const double y1 = std::min(a.maxY(), b.maxY());
    if (x1 <= x0 || y1 <= y0) return Rect{};
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

inline Rect offsetRect(const Rect& r, double dx, double dy) {
    return Rect{r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height};
}

}  // namespace tsv::ui
