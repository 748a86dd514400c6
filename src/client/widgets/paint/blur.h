#pragma once

#include <QImage>

// A Gaussian blur with mirrored edges (the edge pixels reflect, so borders do not
// darken). Approximated by three box blurs; large sigmas work on a copy reduced
// by a power of two (half or a quarter) and drawn back at full size.
[[nodiscard]] QImage gaussianBlur(const QImage& image, double sigma);

// The blur behind modal layers: sigma 5 in both directions, mirrored edges.
[[nodiscard]] QImage commonFilter(const QImage& image);
