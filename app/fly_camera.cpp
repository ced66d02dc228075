#include "app/fly_camera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kLookPerCount = 0.0025f;
constexpr float kSpeed = 6.0f;

float dot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

void FlyCamera::updatePose() {
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    const float cr = std::cos(roll), sr = std::sin(roll);

    const float f[3] = {sy * cp, sp, cy * cp};
    const float r[3] = {cy, 0.0f, -sy};  // level right
    // Level up = f x r, the zero component of r kept as a product.
    const float u[3] = {
        f[1] * r[2] - f[2] * r[1],
        f[2] * r[0] - f[0] * r[2],
        f[0] * r[1] - f[1] * r[0],
    };
    for (int i = 0; i < 3; ++i) {
        pose.position[i] = position[i];
        pose.forward[i] = f[i];
        pose.right[i] = r[i] * cr + u[i] * sr;
        pose.up[i] = u[i] * cr - r[i] * sr;
    }
}

void FlyCamera::startFrom(const CameraPose& from) {
    for (int i = 0; i < 3; ++i) {
        position[i] = from.position[i];
        velocity[i] = 0.0f;
    }
    yaw = std::atan2(from.forward[0], from.forward[2]);
    // Rounding can put forward.y a hair beyond 1.
    pitch = std::clamp(std::asin(std::clamp(from.forward[1], -1.0f, 1.0f)), -kPitchLimit, kPitchLimit);
    roll = 0.0f;
    updatePose();  // pose.right and pose.up now hold the level basis of the new yaw and pitch
    // The angle by which the given right vector is turned about forward from the level right.
    roll = std::atan2(dot(from.right, pose.up), dot(from.right, pose.right));
    updatePose();
    active = true;
}

void FlyCamera::look(int32_t dx, int32_t dy) {
    yaw += static_cast<float>(dx) * kLookPerCount;
    pitch = std::clamp(pitch - static_cast<float>(dy) * kLookPerCount, -kPitchLimit, kPitchLimit);
    updatePose();
}

void FlyCamera::move(double dt, float forward, float right, float up, bool fast, bool slow) {
    const float t = static_cast<float>(dt);
    const float* f = pose.forward;
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    // Forward follows the view, sideways stays level, up is the world's y.
    const float d[3] = {
        (forward * f[0] + cy * right) + 0.0f,
        (forward * f[1] + right * 0.0f) + up,
        (forward * f[2] + (-sy) * right) + 0.0f,
    };
    const float length = std::sqrt(dot(d, d));
    // Two keys at once are scaled down to the target speed; a short direction is not scaled up.
    const float speed = ((fast ? 4.0f : 1.0f) * kSpeed) * (slow ? 0.25f : 1.0f) / std::max(1.0f, length);
    const float approach = 1.0f - std::exp(t * -8.0f);  // velocity time constant 1/8 s
    for (int i = 0; i < 3; ++i) {
        velocity[i] = (d[i] * speed - velocity[i]) * approach + velocity[i];
        position[i] += velocity[i] * t;
    }
    roll *= std::exp(t * -2.0f);  // inherited roll fades with a time constant of 1/2 s
    updatePose();
}
