#pragma once
// A path of lines and circular arcs in view coordinates (y growing upward), with the
// line width it is stroked with.
#include <vector>

#include "platform/ui/Geometry.h"

namespace tsv::ui {

class GraphicsContext;

class BezierPath {
public:
    enum class ElementKind { MoveTo, LineTo, Arc, Close };

    struct Element {
        ElementKind kind = ElementKind::MoveTo;
        Point point;               // MoveTo, LineTo: the end point; Arc: the centre
        double radius = 0.0;       // Arc
        double startAngle = 0.0;   // Arc, degrees, counter-clockwise from the positive x axis
        double endAngle = 0.0;     // Arc, degrees
        bool clockwise = false;    // Arc: turns towards smaller angles
    };

    void moveToPoint(Point p);
    void lineToPoint(Point p);
    // Appends a circular arc. A line joins the current point to the arc's start, as
    // a path of any toolkit would draw it; an empty path starts at the arc's start.
    void appendArcWithCenter(Point centre, double radius, double startAngle, double endAngle, bool clockwise);
    void closePath();

    void translate(double dx, double dy);

    void setLineWidth(double width) { lineWidth_ = width; }
    double lineWidth() const { return lineWidth_; }

    const std::vector<Element>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }

    // The smallest rectangle holding every point of the path (arcs included).
    Rect bounds() const;

    void fill(GraphicsContext& context) const;
    void stroke(GraphicsContext& context) const;

private:
    void addTo(GraphicsContext& context) const;

    std::vector<Element> elements_;
    double lineWidth_ = 1.0;
};

}  // namespace tsv::ui
