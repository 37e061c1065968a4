// The drag look: the angle at the start of a drag plus the finger's travel since, inside the yaw window and
// the elevation band.
#include <algorithm>

#include "engine/core/app.h"
#include "engine/input/input.h"
#include "player/first_person_controller.h"

namespace {
// Degrees to either side of startYAngle, so a facing of 0 allows yaw from -25 to 25.
constexpr float kYawWindow = 25.0f;
constexpr float kLowestElevation = -30.0f;
constexpr float kHighestElevation = 15.0f;
constexpr float kDragThreshold = 0.5f;
}  // namespace

void FirstPersonController::dragLook() {
    const engine::Input& input = app().input();
    if (input.touchCount() > 0) {
        // Only the first finger steers; others are ignored.
        const engine::Touch& touch = input.touches().front();
        const engine::Vec3 point(touch.position.x, touch.position.y, 0.0f);
        if (touch.phase == engine::TouchPhase::Began) {
            beginDrag(point);
        } else if (touch.phase == engine::TouchPhase::Moved) {
            followDrag(point);
        }
    }
    const engine::Vec2 mouse = input.mousePosition();
    const engine::Vec3 mousePoint(mouse.x, mouse.y, 0.0f);
    // A mouse press starts a drag only when no finger is down, so it cannot move the anchor of a
    // touch drag.
    if (input.touchCount() == 0 && (input.getMouseButtonDown(0) || input.getMouseButtonDown(1))) beginDrag(mousePoint);
    if (input.getMouseButton(0) || input.getMouseButton(1)) followDrag(mousePoint);
}

void FirstPersonController::beginDrag(engine::Vec3 point) {
    FirstPoint = lastPoint = point;
    // After a placement or reset the stored angles may no longer match the body, so they are read
    // from it once.
    if (firstRun) {
        engine::Vec3 e = transform().eulerAngles();
        xAngle = e.y;
        yAngle = -e.x;
        firstRun = false;
    }
    // The whole drag is measured from these angles, so they stay fixed until the next one begins.
    xAngleTemp = xAngle;
    yAngleTemp = yAngle;
}

void FirstPersonController::followDrag(engine::Vec3 point) {
    SecondPoint = point;
    // The threshold compares with the previous point, but applyDrag measures from the first. Slow
    // movement is therefore held back, not lost, and counts once a larger move comes.
    if (glm::length(SecondPoint - lastPoint) > kDragThreshold) applyDrag();
    lastPoint = point;
}

void FirstPersonController::applyDrag() {
    const engine::Input& input = app().input();
    // At least 1, so an unknown screen size cannot cause a division by zero.
    const float width = static_cast<float>(std::max(input.screenWidth(), 1));
    const float height = static_cast<float>(std::max(input.screenHeight(), 1));
    // A full screen width is worth 180 degrees: at sensitivity 1, 100 pixels of 1000 turn 18
    // degrees, while 300 would give 54 and may be cut by the window.
    xAngle = xAngleTemp + mouseSensitivity * (SecondPoint.x - FirstPoint.x) * 180.0f / width;
    xAngle = std::clamp(xAngle, startYAngle - kYawWindow, startYAngle + kYawWindow);
    yAngle = yAngleTemp + mouseSensitivity * (SecondPoint.y - FirstPoint.y) * 90.0f / height;
    yAngle = std::clamp(yAngle, kLowestElevation, kHighestElevation);
    transform().setEulerAngles({-yAngle, xAngle, 0.0f});
}
