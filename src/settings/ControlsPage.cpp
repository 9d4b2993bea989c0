/*
 * Builds a table of the driving controls in code, one row per binding under a heading row, and
 * refills its on-screen column for the chosen touch scheme. on_activate reads the saved scheme,
 * then calls build, which makes the rows once, and fill, which writes what depends on the scheme.
 * show_scheme changes the scheme and only refills. build and fill are tied by object names: fill
 * finds the rows and cells by the names build gave them.
 */
#include "ControlsPage.h"

#include <string>

#include "core/SavedKeys.h"
#include "platform/input/Bindings.h"
#include "platform/log/Log.h"
#include "platform/ui/Ui.h"

namespace {

// The columns, as shares of the table's width.
struct Column {
    // Also the name of the cell's object in each row, by which cell finds it again.
    const char* name;
    const char* heading;
    float from, to;
};
// Each column starts where the one before it ends, and together they run from 0 to 1; changing one
// share means changing its neighbour.
constexpr Column kColumns[] = {{"control", "Control", 0.0f, 0.28f},
                               {"keys", "Keyboard", 0.28f, 0.5f},
                               {"gamepad", "Gamepad", 0.5f, 0.72f},
                               {"touch", "On screen", 0.72f, 1.0f}};

// Returns null when the row has no such child or the child has no text, so callers check before
// writing.
engine::Text* cell(engine::Object& row, const char* column) {
    engine::Object* o = row.find_child(column);
    return o ? o->get_component<engine::Text>() : nullptr;
}

}  // namespace

void ControlsPage::on_activate() {
    std::int32_t saved = saved::get_int(key::controls);
    // The scheme is used as an array index in fill, so a saved number out of range falls back to
    // 0.
    scheme = saved >= 0 && saved < engine::kTouchSchemes ? saved : 0;
    build();
    fill();
}

void ControlsPage::show_scheme(int which) {
    // An unknown scheme is ignored and the present one stays. The choice is not written to the
    // saved settings here.
    if (which < 0 || which >= engine::kTouchSchemes) return;
    scheme = which;
    fill();
}

void ControlsPage::build() {
    engine::Object* parent = table.get();
    if (!parent) {
        logging::error(object().path(), ": ControlsPage has no table to fill");
        return;
    }
    if (!parent->children().empty()) return;  // made on the first showing
    auto bindings = engine::drive_bindings();
    // One more than the bindings, for the heading row.
    const float rows = static_cast<float>(bindings.size() + 1);
    auto make_row = [&](const std::string& name, size_t index) {
        engine::Object* row = engine::engine().create_object(name, parent);
        auto* r = row->add_component<engine::UiRect>();
        // Rows share the height equally from the top down. With 9 bindings there are 10 rows, so
        // index 2 has its top at 0.8 and its bottom at 0.7.
        float top = 1 - static_cast<float>(index) / rows;
        r->anchor_min = {0, top - 1 / rows, 0};
        r->anchor_max = {1, top, 0};
        // Zero offsets make the row fill its anchors exactly, so the table follows its parent's
        // size.
        r->offset_min = r->offset_max = {};
        for (const Column& c : kColumns) {
            engine::Object* o = engine::engine().create_object(c.name, row);
            auto* cr = o->add_component<engine::UiRect>();
            cr->anchor_min = {c.from, 0, 0};
            cr->anchor_max = {c.to, 1, 0};
            // Positive on the near side and negative on the far side: the cell is drawn in by 8 at
            // both its left and right, which keeps the texts of neighbouring columns apart.
            cr->offset_min = {8, 0, 0};
            cr->offset_max = {-8, 0, 0};
            auto* t = o->add_component<engine::Text>();
            t->font_size = font_size;
            t->align = "left";
        }
        return row;
    };
    engine::Object* head = make_row("heading", 0);
    for (const Column& c : kColumns)
        if (auto* t = cell(*head, c.name)) {
            t->text = c.heading;
            t->color = muted_color;
        }
    for (size_t i = 0; i < bindings.size(); ++i) {
        // The name counts bindings from 0, while the position is one further down because the
        // heading takes place 0. fill looks the row up by this name.
        engine::Object* row = make_row("row_" + std::to_string(i), i + 1);
        const engine::DriveBinding& b = bindings[i];
        // The first three columns do not depend on the scheme, so they are written once; the touch
        // column is left to fill.
        if (auto* t = cell(*row, "control")) t->text = b.name;
        if (auto* t = cell(*row, "keys")) t->text = engine::keys_label(b);
        if (auto* t = cell(*row, "gamepad")) t->text = b.gamepad_label;
        for (const Column& c : kColumns)
            if (auto* t = cell(*row, c.name)) t->color = text_color;
    }
}

void ControlsPage::fill() {
    engine::Object* parent = table.get();
    if (!parent) return;
    auto bindings = engine::drive_bindings();
    for (size_t i = 0; i < bindings.size(); ++i) {
        engine::Object* row = parent->find_child("row_" + std::to_string(i));
        engine::Text* t = row ? cell(*row, "touch") : nullptr;
        if (!t) continue;
        const char* touch = bindings[i].touch[static_cast<size_t>(scheme)];
        // A control with no touch label in this scheme shows a dash, which also clears the text of
        // the scheme shown before.
        t->text = touch ? touch : "-";
    }
    if (engine::Object* head = parent->find_child("heading"))
        if (auto* t = cell(*head, "touch"))
            t->text =
                std::string("On screen: ") + engine::kTouchSchemeNames[static_cast<size_t>(scheme)];
    // Tabs are matched to schemes by position, so their order in the list must follow the scheme
    // numbers; unset tabs and those without an image are skipped.
    for (size_t k = 0; k < tabs.size(); ++k)
        if (engine::Object* tab = tabs[k].get())
            if (auto* image = tab->get_component<engine::Image>())
                image->color =
                    static_cast<std::int32_t>(k) == scheme ? chosen_tab_color : tab_color;
}

void ControlsPage::reflect(engine::ClassBuilder<ControlsPage>& c) {
    c.field("table", &ControlsPage::table)
        .field("tabs", &ControlsPage::tabs)
        .field("text_color", &ControlsPage::text_color)
        .field("muted_color", &ControlsPage::muted_color)
        .field("tab_color", &ControlsPage::tab_color)
        .field("chosen_tab_color", &ControlsPage::chosen_tab_color)
        .field("font_size", &ControlsPage::font_size)
        .field("scheme", &ControlsPage::scheme)
        .op("show_scheme", &ControlsPage::show_scheme);
}
