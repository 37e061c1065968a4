/*
 * Walks the active children each frame, pins each to the top edge at a running offset, and sizes
 * the object to the total.
 */
#include "engine/ui/vertical_layout.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void VerticalLayout::frameTick(float) { arrange(); }

void VerticalLayout::arrange() {
    float y = padding;
    for (const auto& child : gameObject().children()) {
        if (!child->activeSelf()) continue;
        auto* rt = child->getComponent<RectTransform>();
        if (!rt) continue;
        const float height = rt->sizeDelta().y;
        rt->setAnchors({0.0f, 1.0f}, {1.0f, 1.0f});
        rt->setPivot({0.5f, 1.0f});
        rt->setAnchoredPosition({0.0f, -y});
        rt->setSizeDelta({rt->sizeDelta().x, height});
        y += height + spacing;
    }
    // Takes back the gap after the last child: padding 10, spacing 5 and two children of 30 reach
    // 80, then 75, for a height of 85.
    if (y > padding) y -= spacing;
    if (auto* own = gameObject().getComponent<RectTransform>()) own->setSizeDelta({own->sizeDelta().x, y + padding});
}

}  // namespace engine
