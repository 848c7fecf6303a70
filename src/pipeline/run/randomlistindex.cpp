#include "randomlistindex.h"

#include <cmath>
#include <memory>
#include <random>

#include <QTime>

int RandomListIndex(int n, const RandomValues &random)
{
    const float product = static_cast<float>(n) * random();
    // nearbyint rounds in the default mode: to nearest, halves to the even neighbour.
    const int position = static_cast<int>(std::nearbyint(product));
    return position >= n - 1 ? n - 1 : position;
}

RandomValues timeOfDayRandom()
{
    auto engine = std::make_shared<std::mt19937>(
        static_cast<std::mt19937::result_type>(QTime::currentTime().msecsSinceStartOfDay()));
    return [engine] {
        // 24 bits fill a float's mantissa exactly, so the result stays below 1.
        return static_cast<float>((*engine)() >> 8) / static_cast<float>(1 << 24);
    };
}
