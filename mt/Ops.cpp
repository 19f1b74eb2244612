#include "mt/Ops.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace mt::ops {

void multiplyTransposed(const float* x, int m, int k, const float* w, int n, const float* bias,
                        float* y) {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, 1.0F, x, k, w, k, 0.0F, y, n);
    if (bias == nullptr) {
        return;
    }
    for (int row = 0; row < m; ++row) {
        float* out = y + static_cast<int64_t>(row) * n;
        for (int column = 0; column < n; ++column) {
            out[column] += bias[column];
        }
    }
}

void addAndNormalize(float* x, const float* residual, int rows, int width, const float* gamma,
                     const float* beta) {
    constexpr double epsilon = 1e-5;
    for (int row = 0; row < rows; ++row) {
        float* values = x + static_cast<int64_t>(row) * width;
        const float* added = residual + static_cast<int64_t>(row) * width;
        double sum = 0;
        for (int i = 0; i < width; ++i) {
            values[i] += added[i];
            sum += values[i];
        }
        const double mean = sum / width;
        double squares = 0;
        for (int i = 0; i < width; ++i) {
            squares += (values[i] - mean) * (values[i] - mean);
        }
        const double scale = 1.0 / std::sqrt(squares / width + epsilon);
        for (int i = 0; i < width; ++i) {
            values[i] = static_cast<float>((values[i] - mean) * scale) * gamma[i] + beta[i];
        }
    }
}

void activate(float* values, int64_t count, ModelConfig::Activation activation) {
    for (int64_t i = 0; i < count; ++i) {
        const float x = values[i];
        switch (activation) {
            case ModelConfig::Activation::swish:
                values[i] = x / (1.0F + std::exp(-x));
                break;
            case ModelConfig::Activation::relu:
                values[i] = std::max(x, 0.0F);
                break;
            case ModelConfig::Activation::gelu:
                values[i] = 0.5F * x * (1.0F + std::erf(x / std::sqrt(2.0F)));
                break;
        }
    }
}

void softmax(float* scores, int n) {
    const float largest = *std::max_element(scores, scores + n);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        scores[i] = std::exp(scores[i] - largest);
        sum += scores[i];
    }
    for (int i = 0; i < n; ++i) {
        scores[i] /= sum;
    }
}

void addPosition(float* row, int width, int64_t position) {
    const int half = width / 2;
    for (int i = 0; i < half; ++i) {
        const double angle =
            static_cast<double>(position) / std::pow(10000.0, 2.0 * i / static_cast<double>(width));
        row[i] += static_cast<float>(std::sin(angle));
        row[half + i] += static_cast<float>(std::cos(angle));
    }
}

}  // namespace mt::ops
