#include "UiFocus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "platform/ui/Ui.h"

namespace ui {

using engine::Object;

namespace {

bool can_have_focus(const UiItem& item, const std::vector<UiItem>& items) {
    Object* o = item.object;
    if (!o->active_in_hierarchy()) return false;
    auto* button = o->get_component<engine::Button>();
    auto* entry = o->get_component<engine::TextEntry>();
    bool usable_button = button && button->enabled() && button->pressable();
    bool usable_entry = entry && entry->enabled();
    if (!usable_button && !usable_entry) return false;
    const Rect r = item.shown();
    if (r.w <= 0 || r.h <= 0) return false;
    const float x = r.x + r.w / 2, y = r.y + r.h / 2;
    return usable_button ? button_at(items, x, y) == o : text_entry_at(items, x, y) == o;
}

float centre_x(const UiItem& i) {
    return i.shown().x + i.shown().w / 2;
}
float centre_y(const UiItem& i) {
    return i.shown().y + i.shown().h / 2;
}

bool inside(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

bool is_primary(const Object* o) {
    auto* button = o->get_component<engine::Button>();
    return button && button->primary;
}

// The element a primary button on no panel or dialog sits on: its nearest ancestor with an
// image (the message's card), else the button alone.
const UiItem* card_of(const std::vector<UiItem>& items, const UiItem& button) {
    for (const Object* o = button.object->parent(); o; o = o->parent()) {
        auto* image = o->get_component<engine::Image>();
        if (image && image->enabled())
            if (const UiItem* item = item_of(items, o)) return item;
    }
    return &button;
}

// The targets in reading order, and the dialog, panel or message card they are on (nullptr
// when none); `card` tells a message card from a dialog or panel.
std::vector<const UiItem*> scoped_targets(const std::vector<UiItem>& items, int width, int height,
                                          const UiItem** on, bool* card = nullptr) {
    std::vector<const UiItem*> all;
    for (const UiItem& item : items)
        if (can_have_focus(item, items)) all.push_back(&item);
    // The dialogs and panels, and the cards of primary buttons on neither (a message over the
    // driving), from the top-most down (by drawing order): the first that holds any target is
    // where the focus is.
    std::vector<const UiItem*> scopes, cards;
    for (Object* o : shown_panels(items, width, height)) scopes.push_back(item_of(items, o));
    for (Object* o : dialogs(items)) scopes.push_back(item_of(items, o));
    for (const UiItem* t : all) {
        if (!is_primary(t->object)) continue;
        bool on_screen = std::any_of(scopes.begin(), scopes.end(),
                                     [&](const UiItem* s) { return inside(t->object, s->object); });
        const UiItem* c = card_of(items, *t);
        if (!on_screen && std::find(cards.begin(), cards.end(), c) == cards.end())
            cards.push_back(c);
    }
    scopes.insert(scopes.end(), cards.begin(), cards.end());
    std::sort(scopes.begin(), scopes.end(), std::greater<>());
    std::vector<const UiItem*> out;
    *on = nullptr;
    if (card) *card = false;
    for (const UiItem* scope : scopes) {
        for (const UiItem* t : all)
            if (inside(t->object, scope->object)) out.push_back(t);
        if (!out.empty()) {
            *on = scope;
            if (card) *card = std::find(cards.begin(), cards.end(), scope) != cards.end();
            break;
        }
    }
    // Top to bottom; elements whose middles lie within half a height of each other form a row,
    // read left to right.
    std::stable_sort(out.begin(), out.end(),
                     [](const UiItem* a, const UiItem* b) { return centre_y(*a) > centre_y(*b); });
    std::vector<const UiItem*> sorted;
    for (size_t i = 0; i < out.size();) {
        size_t end = i + 1;
        const float row_y = centre_y(*out[i]);
        while (end < out.size()) {
            float half = std::min(out[i]->shown().h, out[end]->shown().h) / 2;
            if (row_y - centre_y(*out[end]) > half) break;
            ++end;
        }
        std::stable_sort(
            out.begin() + static_cast<long>(i), out.begin() + static_cast<long>(end),
            [](const UiItem* a, const UiItem* b) { return centre_x(*a) < centre_x(*b); });
        sorted.insert(sorted.end(), out.begin() + static_cast<long>(i),
                      out.begin() + static_cast<long>(end));
        i = end;
    }
    return sorted;
}

}  // namespace

std::vector<const UiItem*> focus_targets(const std::vector<UiItem>& items, int width, int height) {
    const UiItem* on = nullptr;
    return scoped_targets(items, width, height, &on);
}

FocusScope focus_scope(const std::vector<UiItem>& items, int width, int height) {
    const UiItem* on = nullptr;
    bool card = false;
    scoped_targets(items, width, height, &on, &card);
    return !on ? FocusScope::none : card ? FocusScope::message : FocusScope::screen;
}

Object* first_focus(const std::vector<UiItem>& items, int width, int height) {
    const UiItem* on = nullptr;
    auto targets = scoped_targets(items, width, height, &on);
    // The first in reading order: a primary button first, then those inside the panel's own
    // rectangle before those set beside it (a result panel's share and revive tabs, a
    // promotion strip), and a button before a text entry (a gamepad cannot type).
    auto rank = [on](const UiItem* t) {
        if (is_primary(t->object)) return 0;
        bool within = on && on->rect.contains(centre_x(*t), centre_y(*t));
        bool button = t->object->get_component<engine::Button>() != nullptr;
        return 1 + (within ? 0 : 2) + (button ? 0 : 1);
    };
    auto best =
        std::min_element(targets.begin(), targets.end(),
                         [&](const UiItem* a, const UiItem* b) { return rank(a) < rank(b); });
    return best == targets.end() ? nullptr : (*best)->object;
}

Object* focus_toward(const std::vector<UiItem>& items, int width, int height, const Object* from,
                     int dx, int dy) {
    auto targets = focus_targets(items, width, height);
    const UiItem* start = item_of(items, from);
    if (!start) return const_cast<Object*>(from);
    const Rect a = start->shown();
    const Object* best = from;
    float best_score = std::numeric_limits<float>::infinity();
    for (const UiItem* t : targets) {
        if (t->object == from) continue;
        const Rect b = t->shown();
        // How far it lies that way (centre to centre must go that way at all), the gap between
        // the edges, and how far off the line it is (0 while the two overlap across it).
        float ahead = dx ? (centre_x(*t) - centre_x(*start)) * static_cast<float>(dx)
                         : (centre_y(*t) - centre_y(*start)) * static_cast<float>(dy);
        if (ahead < 1) continue;
        float gap = dx > 0   ? b.x - (a.x + a.w)
                    : dx < 0 ? a.x - (b.x + b.w)
                    : dy > 0 ? b.y - (a.y + a.h)
                             : a.y - (b.y + b.h);
        gap = std::max(0.0f, gap);
        float off = dx ? std::max({0.0f, b.y - (a.y + a.h), a.y - (b.y + b.h)})
                       : std::max({0.0f, b.x - (a.x + a.w), a.x - (b.x + b.w)});
        float drift = dx ? std::fabs(centre_y(*t) - centre_y(*start))
                         : std::fabs(centre_x(*t) - centre_x(*start));
        float score = gap + 2 * off + 0.1f * drift;
        if (score < best_score) best_score = score, best = t->object;
    }
    return const_cast<Object*>(best);
}

Object* focus_next(const std::vector<UiItem>& items, int width, int height, const Object* from,
                   int step) {
    auto targets = focus_targets(items, width, height);
    if (targets.empty()) return nullptr;
    const auto n = static_cast<long>(targets.size());
    long at = -1;
    for (long i = 0; i < n; ++i)
        if (targets[static_cast<size_t>(i)]->object == from) at = i;
    long next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    return targets[static_cast<size_t>(next)]->object;
}

bool Focus::show(const std::vector<UiItem>& items, int width, int height) {
    // Only what the player has seen highlighted is moved from or pressed: a highlight that had
    // to move to a new screen first shows where it is now.
    const Object* before = target();
    shown_ = true;
    refresh(items, width, height);
    return before && target() == before;
}

void Focus::move(const std::vector<UiItem>& items, int width, int height, int dx, int dy) {
    if (!show(items, width, height)) return;
    target_ = focus_toward(items, width, height, target_.get(), dx, dy);
}

void Focus::step(const std::vector<UiItem>& items, int width, int height, int step) {
    if (!show(items, width, height)) return;
    target_ = focus_next(items, width, height, target_.get(), step);
}

void Focus::refresh(const std::vector<UiItem>& items, int width, int height) {
    if (!shown_) return;
    auto targets = focus_targets(items, width, height);
    for (const UiItem* t : targets)
        if (t->object == target_.get()) return;
    target_ = first_focus(items, width, height);
}

}  // namespace ui
