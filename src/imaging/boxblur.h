#pragma once

#include <QImage>

// Blurs image in place, close to a Gaussian blur with a standard deviation of sigma pixels: three
// extended box filters in each direction, whose cost per pixel does not depend on sigma. Edges
// repeat their outermost pixels. sigma 0 or less leaves the image as it is.
void gaussianBlur(QImage &image, double sigma);
