#include "dsp/DspWindows.h"

#include <cmath>

namespace halmora
{
namespace
{
constexpr float kTwoPi = 6.2831855f;
constexpr float kFourPi = 12.566371f;

bool IsRootWindow(int32_t type) { return type >= 0 && type < 14 && ((0x14A8 >> type) & 1) != 0; }

void MakeTriangle(float* w, int32_t N, bool periodic)
{
    const int32_t h = (N + 1) / 2; // ceil(N / 2)
    const int32_t d = periodic ? N : N - 1;
    for (int32_t k = 0; k < N; ++k)
    {
        const int32_t numerator = k < h ? 2 * k : 2 * (d - k);
        w[k] = static_cast<float>(numerator) / static_cast<float>(d);
    }
}
} // namespace

void DspMakeWindow(float* values, int32_t N, int32_t type, bool periodic, float* gain)
{
    if (gain)
        *gain = 4.0f / static_cast<float>(N);
    if (!values || N <= 0 || type < 0 || type > 13 || type == kDspWindowNone)
        return;
    // A symmetric window of one value would divide by N - 1 = 0: it takes the periodic form.
    const bool asPeriodic = periodic || N == 1;
    const auto M = static_cast<float>(asPeriodic ? N : N - 1);
    float* w = values;
    switch (type)
    {
    case kDspWindowRectangle:
        for (int32_t k = 0; k < N; ++k)
            w[k] = 1.0f;
        break;
    case kDspWindowTriangle:
    case kDspWindowTriangleRoot:
    case kDspWindowTriangle2: MakeTriangle(w, N, asPeriodic); break;
    case kDspWindowHann:
    case kDspWindowHannRoot:
        for (int32_t k = 0; k < N; ++k)
            w[k] = 0.5f * (1.0f - std::cos(kTwoPi * static_cast<float>(k) / M));
        break;
    case kDspWindowHamming:
    case kDspWindowHammingRoot:
        for (int32_t k = 0; k < N; ++k)
            w[k] = 0.54f - 0.46f * std::cos(kTwoPi * static_cast<float>(k) / M);
        break;
    case kDspWindowBlackman:
    case kDspWindowBlackmanRoot:
        for (int32_t k = 0; k < N; ++k)
        {
            const float x = static_cast<float>(k) / M;
            w[k] = 0.42f - 0.5f * std::cos(kTwoPi * x) + 0.08f * std::cos(kFourPi * x);
        }
        break;
    case kDspWindowBohman:
        for (int32_t k = 0; k < N; ++k)
        {
            // The centre is N / 2 in both variants.
            const float x = static_cast<float>(k) - static_cast<float>(N) / 2.0f;
            const float a = std::fabs(x);
            w[k] = (1.0f - 2.0f * a / M) * std::cos(kTwoPi * x / M) + std::fabs(std::sin(kTwoPi * x / M)) * 0.31830987f;
        }
        break;
    case kDspWindowBlackmanHarris:
    case kDspWindowBlackmanHarrisRoot:
        for (int32_t k = 0; k < N; ++k)
        {
            const double t = static_cast<double>(kTwoPi * static_cast<float>(k) / M);
            w[k] = static_cast<float>(0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2.0 * t) -
                                      0.01168 * std::cos(3.0 * t));
        }
        break;
    default: return;
    }
    if (IsRootWindow(type))
        for (int32_t k = 0; k < N; ++k)
            w[k] = w[k] > 0.0f ? std::sqrt(w[k]) : 0.0f;
}

void DspMakeHammingBell(float* centre, int32_t n)
{
    if (!centre)
        return;
    const float step = n > 0 ? 3.14159265f / static_cast<float>(n) : 1.0f;
    centre[0] = 1.0f;
    for (int32_t i = 1; i <= n; ++i)
    {
        const float c = std::cos(static_cast<float>(i) * step);
        const auto v = static_cast<float>(0.54 + 0.46 * static_cast<double>(c));
        centre[i] = v;
        centre[-i] = v;
    }
}
} // namespace halmora
