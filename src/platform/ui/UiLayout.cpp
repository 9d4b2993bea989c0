/*
 * Computes screen rectangles for the shown elements and answers hit tests from the resulting list.
 * layout_ui walks the canvases in sort order, lay_out recurses through their trees, and what must
 * give way to a dialog or a panel is then filtered out. The list order is the drawing order, and
 * the rest leans on it: hit tests read it backwards, shown_panels expects parents before children,
 * and lay_out_again expects a subtree to be one unbroken run.
 */
#include "UiLayout.h"

#include <algorithm>

#include "platform/ui/Ui.h"

namespace ui {

using engine::Object;

namespace {

// Rectangles that do not meet give zero width or height, not a negative one, so callers can test
// for an empty area.
Rect intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

struct Clip {
    bool on = false;
    Rect rect;
};

template <typename T>
T* enabled(const Object& o) {
    auto* c = o.get_component<T>();
    return c && c->enabled() ? c : nullptr;
}

// `gives_way` gets, for each item, whether it or an ancestor hides under panels.
void lay_out(Object& o, const Rect& parent, float sx, float sy, float base,
             std::vector<UiItem>& out, std::vector<char>& gives_way, bool hides, Clip clip = {}) {
    if (!o.active_in_hierarchy()) return;
    // Kept from before the object's own scale is applied: lay_out_again starts from these and
    // applies that scale afresh, so storing the scaled values would count it twice.
    const float in_sx = sx, in_sy = sy;
    Rect r = parent;
    if (auto* ui = o.get_component<engine::UiRect>(); ui && ui->enabled()) {
        // With a parent 1280 wide at x 0, anchors of 0.5, offsets of -100 and 100 and base * sx of
        // 1.5, the edges fall at 640 - 150 = 490 and 640 + 150 = 790.
        float x0 = parent.x + parent.w * ui->anchor_min.x + ui->offset_min.x * base * sx;
        float y0 = parent.y + parent.h * ui->anchor_min.y + ui->offset_min.y * base * sy;
        float x1 = parent.x + parent.w * ui->anchor_max.x + ui->offset_max.x * base * sx;
        float y1 = parent.y + parent.h * ui->anchor_max.y + ui->offset_max.y * base * sy;
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    if (const engine::Vec3& p = o.local_position(); p.x != 0 || p.y != 0) {
        r.x += p.x * base * sx;
        r.y += p.y * base * sy;
    }
    const engine::Vec3& s = o.local_scale();
    if (s.x != 1 || s.y != 1) {
        // x 100 and width 200 at scale 0.5 become x 150 and width 100, centred on 200 as before.
        // The factor also goes into sx and sy, because the children's offsets do not shrink with
        // the rectangle by themselves.
        float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
        r.w *= s.x;
        r.h *= s.y;
        r.x = cx - r.w / 2;
        r.y = cy - r.h / 2;
        sx *= s.x;
        sy *= s.y;
    }
    // Added before the children, so they draw over it, and before its own Mask takes effect, so a
    // mask is clipped only by those above it.
    out.push_back({&o, r, base * std::min(sx, sy), clip.on, clip.rect, base, in_sx, in_sy});
    hides = hides || enabled<engine::HideUnderPanels>(o);
    gives_way.push_back(hides);
    if (enabled<engine::Mask>(o)) clip = {true, clip.on ? intersect(clip.rect, r) : r};
    for (auto& child : o.children()) lay_out(*child, r, sx, sy, base, out, gives_way, hides, clip);
}

// The object itself or its nearest ancestor that carries an enabled T.
template <typename T>
Object* owner(Object* o) {
    for (; o; o = o->parent())
        if (enabled<T>(*o)) return o;
    return nullptr;
}

bool has_shown_child(const Object& o) {
    for (auto& child : o.children())
        if (child->active_in_hierarchy()) return true;
    return false;
}

}  // namespace

Rect UiItem::shown() const {
    return clipped ? intersect(rect, clip) : rect;
}

std::vector<UiItem> layout_ui(const engine::Scene& scene, int width, int height) {
    // The shown canvases, in tree order; a canvas inside a canvas is laid out as part of its
    // parent.
    std::vector<std::pair<engine::Canvas*, Object*>> canvases;
    for (Object* o : scene.objects_with<engine::Canvas>()) {
        if (!o->active_in_hierarchy()) continue;
        auto* c = enabled<engine::Canvas>(*o);
        if (!c || owner<engine::Canvas>(o->parent())) continue;
        canvases.push_back({c, o});
    }
    // Stable, so canvases of equal sort_order keep their tree order.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto& a, auto& b) { return a.first->sort_order < b.first->sort_order; });
    std::vector<UiItem> items;
    std::vector<char> gives_way;
    for (auto& [canvas, object] : canvases) {
        float rw = canvas->reference_width > 0 ? canvas->reference_width : 1280;
        float rh = canvas->reference_height > 0 ? canvas->reference_height : 720;
        // The smaller ratio wins so the whole reference frame fits: 1920 x 1200 against 1280 x 720
        // gives min(1.5, 1.67) = 1.5.
        float base = std::min(width / rw, height / rh);
        Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
        // A HideUnderPanels above the canvas counts too; the recursion starts at the canvas and
        // would miss it.
        lay_out(*object, screen, 1, 1, base, items, gives_way,
                owner<engine::HideUnderPanels>(object) != nullptr);
    }
    // What gives way to dialogs goes first, and only while one is up.
    if (std::any_of(items.begin(), items.end(),
                    [](const UiItem& item) { return enabled<engine::Modal>(*item.object); })) {
        // Both lists shrink in step, since gives_way is matched to items by index.
        size_t kept = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            if (owner<engine::HideUnderDialogs>(items[i].object)) continue;
            items[kept] = items[i];
            gives_way[kept++] = gives_way[i];
        }
        items.resize(kept);
        gives_way.resize(kept);
    }
    if (std::none_of(gives_way.begin(), gives_way.end(), [](char g) { return g != 0; }))
        return items;
    std::vector<UiItem> others;
    for (size_t i = 0; i < items.size(); ++i)
        if (!gives_way[i]) others.push_back(items[i]);
    // Panels are looked for among the others alone, so an element that gives way cannot be the
    // panel that hides itself.
    if (shown_panels(others, width, height).empty()) return items;
    return others;
}

bool lay_out_again(std::vector<UiItem>& items, const Object& o) {
    const UiItem* item = item_of(items, &o);
    if (!item || !o.parent()) return false;
    const UiItem* parent = item_of(items, o.parent());
    if (!parent) return false;
    // Built aside and compared first, so items stays untouched when the objects differ.
    std::vector<UiItem> again;
    std::vector<char> gives_way;
    lay_out(const_cast<Object&>(o), parent->rect, item->sx, item->sy, item->base, again, gives_way,
            false, Clip{item->clipped, item->clip});
    const size_t at = static_cast<size_t>(item - items.data());
    if (at + again.size() > items.size()) return false;
    for (size_t i = 0; i < again.size(); ++i)
        if (items[at + i].object != again[i].object) return false;
    std::copy(again.begin(), again.end(), items.begin() + static_cast<std::ptrdiff_t>(at));
    return true;
}

bool takes_taps(const Object& o) {
    if (enabled<engine::Button>(o) || enabled<engine::TextEntry>(o)) return true;
    const auto* image = enabled<engine::Image>(o);
    return image && image->color.a > 0;
}

Object* top_at(const std::vector<UiItem>& items, float x, float y) {
    // A dialog's descendants come later in the list and are tried before it. The dialog itself
    // ends the search even where the point lies outside its rectangle.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->visible_at(x, y) && takes_taps(*it->object)) return it->object;
        // A dialog keeps every tap from what lies beneath it.
        if (enabled<engine::Modal>(*it->object)) return it->object;
    }
    return nullptr;
}

Object* button_at(const std::vector<UiItem>& items, float x, float y) {
    Object* button = owner<engine::Button>(top_at(items, x, y));
    if (!button || !button->active_in_hierarchy()) return nullptr;
    // A button that cannot be pressed still stops the tap: the result is nullptr, not the next
    // button beneath.
    return button->get_component<engine::Button>()->pressable() ? button : nullptr;
}

std::vector<Object*> dialogs(const std::vector<UiItem>& items) {
    std::vector<Object*> out;
    for (const UiItem& item : items)
        if (enabled<engine::Modal>(*item.object)) out.push_back(item.object);
    return out;
}

std::vector<Object*> shown_panels(const std::vector<UiItem>& items, int width, int height) {
    const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
    std::vector<Object*> panels;
    // What lies inside a listed panel or a dialog is part of it.
    auto inside = [&panels](const Object* o) {
        for (const Object* p = o->parent(); p; p = p->parent())
            if (enabled<engine::Modal>(*p) ||
                std::find(panels.begin(), panels.end(), p) != panels.end())
                return true;
        return false;
    };
    for (const UiItem& item : items) {
        if (!enabled<engine::Image>(*item.object) || enabled<engine::Modal>(*item.object)) continue;
        if (!has_shown_child(*item.object)) continue;
        const Rect r = intersect(item.shown(), screen);
        // Exactly a fifth is enough: on 1280 x 720 a visible part of 640 x 288 counts, one of 640
        // x 287 does not.
        if (r.w * r.h * 5 < screen.w * screen.h) continue;
        if (!inside(item.object)) panels.push_back(item.object);
    }
    return panels;
}

Object* text_entry_at(const std::vector<UiItem>& items, float x, float y) {
    return owner<engine::TextEntry>(top_at(items, x, y));
}

const UiItem* item_of(const std::vector<UiItem>& items, const Object* o) {
    for (const auto& item : items)
        if (item.object == o) return &item;
    return nullptr;
}

}  // namespace ui
