#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Whether a photo is sharp enough to show the state of a car: the variance of
// the Laplacian of its grey image at a small width.
namespace welmora::protocols {

struct SharpnessParams {
    double threshold = 150.0;
    int maxWidth = 300;
};

struct SharpnessResult {
    bool isBlurry = false;
};

// Decodes the photo's bytes (any format Qt reads; a large JPEG or PNG only
// as far as the sampling below takes it, see samplePicture) and judges it.
// No verdict for data that does not decode or an image of at most two pixels
// in either direction. Every image is judged on 8-bit grey, whatever the
// depth of its file. Pure; meant for a worker thread.
std::optional<SharpnessResult> analyzeSharpness(const SharpnessParams& params,
                                                const QByteArray& bytes);
// The same for an image already decoded.
std::optional<SharpnessResult> analyzeSharpness(const SharpnessParams& params, const QImage& image);

// The variance of the 4-neighbour Laplacian over the inner pixels of the
// image scaled to at most `maxWidth` by nearest-neighbour sampling and turned
// grey; none for images of at most two pixels either way.
std::optional<double> laplacianVariance(const QImage& image, int maxWidth);

}  // namespace welmora::protocols
