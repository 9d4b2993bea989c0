// The player profile, the store tabs and the back buttons.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "GarageTestScene.h"
#include "garage/Profile.h"
#include "garage/StoreHandling.h"
#include "garage/inapp_back_controller.h"
#include "garage/nec_selection.h"
#include "platform/anim/Animator.h"
#include "platform/ui/Ui.h"

using namespace garage_test;

namespace {

// Builds small scenes around the profile panel and around the store with its back buttons, drives
// the components through their public methods, and judges the outcome by which objects show and
// what the saved store holds. Both fixtures build the panels under test inactive. A test therefore
// first sets the saved keys or return targets and then activates the panel, which draws itself at
// that moment. The helpers boil a row of objects down to one number, so a half-switched panel
// fails a test just as a wrong choice does.
class ProfileTest : public GarageScene {
  protected:
    // Four avatars; the profile panel starts hidden so the saved keys can be set first.
    void make_profile() {
        // The three lists are filled in step, so index n in each belongs to avatar n: for n = 2
        // they name Sel2, Glow2 and Disp2. The helpers below read avatar numbers back from these
        // endings, so names and order must stay matched.
        json select = json::array(), glow = json::array(), display = json::array();
        json children = {obj("Name", {comp("TextEntry")}), obj("Display", {comp("Text")})};
        for (int n = 0; n < 4; ++n) {
            const std::string i = std::to_string(n);
            select.push_back("Sel" + i);
            glow.push_back("Glow" + i);
            display.push_back("Disp" + i);
            for (const char* kind : {"Sel", "Glow", "Disp"})
                children.push_back(obj(kind + i, {comp("Image")}));
        }
        make({obj("Profile",
                  {comp("Profile", {{"userName", "Name"},
                                    {"SelectAvatarImage", select},
                                    {"DisplayAvatarImage", display},
                                    {"SelectedGlowAvatarImage", glow},
                                    {"DisplayText", "Display"}})},
                  children, false)});
    }
    // Looks the component up at each call, so it follows a scene that a test has built again.
    // make_profile must have run before.
    Profile& profile() { return *component<Profile>("/Profile"); }
    void open() { find("/Profile")->set_active(true); }
    // Which avatar shows in each row, -1 for none (and for more than one).
    int only_shown(const char* kind) {
        int found = -1, count = 0;
        for (int n = 0; n < 4; ++n)
            if (shown(std::string("/Profile/") + kind + std::to_string(n))) {
                found = n;
                ++count;
            }
        // With two objects shown, found holds the later one, so the count decides: Disp1 and Disp3
        // together give -1, not 3.
        return count == 1 ? found : -1;
    }
    // A highlight takes the place of the plain picture, so one highlighted avatar gives 1 and none
    // gives 0. Together with a check that Sel2 is hidden, a result of 1 proves that the other
    // three still show.
    int hidden_plain_choices() {
        int hidden = 0;
        for (int n = 0; n < 4; ++n) hidden += shown("/Profile/Sel" + std::to_string(n)) ? 0 : 1;
        return hidden;
    }
};

TEST_F(ProfileTest, FirstStartShowsAvatarZeroAndNoName) {
    make_profile();
    open();
    EXPECT_EQ(only_shown("Disp"), 0);
    EXPECT_EQ(only_shown("Glow"), 0);
    EXPECT_FALSE(shown("/Profile/Sel0"));
    EXPECT_EQ(hidden_plain_choices(), 1);
    EXPECT_EQ(text("/Profile/Display"), "");
}

TEST_F(ProfileTest, PickingMovesTheHighlightAndConfirmingTheDisplay) {
    make_profile();
    open();
    profile().SelectAvater(2);
    // The pick is saved at once, before it is confirmed; the display row keeps avatar 0 until
    // ChooseBtn_pressed.
    EXPECT_EQ(store().get_int("setavater"), 2);
    EXPECT_EQ(only_shown("Glow"), 2);
    EXPECT_FALSE(shown("/Profile/Sel2"));
    EXPECT_EQ(hidden_plain_choices(), 1);
    EXPECT_EQ(only_shown("Disp"), 0);
    profile().ChooseBtn_pressed();
    EXPECT_EQ(only_shown("Disp"), 2);
}

TEST_F(ProfileTest, ASavedAvatarOutOfRangeShowsAndHighlightsNothing) {
    // Valid numbers are 0 to 3: -1 lies just below them, 4 is the first past the end, and 1000 is
    // far outside.
    for (int avatar : {-1, 4, 1000}) {
        SCOPED_TRACE(avatar);
        make_profile();
        store().set_int("setavater", avatar);
        open();
        for (const char* kind : {"Disp", "Glow"})
            for (int n = 0; n < 4; ++n)
                EXPECT_FALSE(shown(std::string("/Profile/") + kind + std::to_string(n)));
        // With no highlight, no plain picture may give way, so all four must show.
        EXPECT_EQ(hidden_plain_choices(), 0);
    }
}

TEST_F(ProfileTest, AnyNameIsSavedAndShownAsTyped) {
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                      ("garage_profile_names-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // In turn: empty, multi-byte, a quote that would end an SQL string, printf conversions with
    // escapes and a newline, very long, a NUL inside, and 31 bytes ending in two four-byte
    // characters. The NUL case passes its length of 3, because a string built from the bare
    // literal would stop after "a".
    for (const std::string& name :
         {std::string(), std::string("Zoë 🚌"), std::string("'); DROP TABLE progress; --"),
          std::string("%s %n \\ \" \n"), std::string(10000, 'x'), std::string("a\0b", 3),
          std::string(23, 'x') + "🚌🚌"}) {
        SCOPED_TRACE(name.substr(0, 40));
        // Every pass opens the same directory, so the name saved by the pass before is still there
        // and has to be replaced, even by the empty one.
        use_store(ProgressStore::open(dir));
        make_profile();
        // The previous pass left 1 under this key on disk. Setting it to 0 makes the 1 expected
        // below the work of this pass.
        store().set_int("openusername_Panel", 0);
        open();
        component<engine::TextEntry>("/Profile/Name")->set_text(name);
        profile().ChooseBtn_pressed();
        EXPECT_EQ(profile().PlayerName, name);
        EXPECT_EQ(text("/Profile/Display"), name);
        EXPECT_EQ(store().get_int("openusername_Panel"), 1);
        // Closed before the directory is opened again, so the next line reads the name from disk
        // and not from the store the panel wrote to.
        close();
        EXPECT_EQ(ProgressStore::open(dir)->get_string("username"), name);
    }
    std::filesystem::remove_all(dir);
}

class StoreTest : public GarageScene {
  protected:
    void make_store() {
        json on = json::array(), off = json::array(), pages = json::array();
        json children = json::array();
        for (int t = 0; t < 3; ++t) {
            const std::string i = std::to_string(t);
            on.push_back("On" + i);
            off.push_back("Off" + i);
            pages.push_back("Page" + i);
            for (const char* kind : {"On", "Off", "Page"}) children.push_back(obj(kind + i));
        }
        // The "back" parameter is what sets Animated apart from Plain: the same nec_selection
        // component raises it there and delays its closing.
        json back_animation = comp("Animator", {{"parameters", {{{"name", "back"}}}}});
        // MainPanel alone starts active; tests hide it themselves where its return is what they
        // check.
        make({obj("MainPanel"), obj("ModePanel", json::array(), json::array(), false),
              obj("Store",
                  {comp("StoreHandling",
                        {{"panel_on_btn", on}, {"panel_of_btn", off}, {"main_panels", pages}})},
                  children, false),
              obj("InApp", {comp("inapp_back_controller", {{"store_panel", "/Store"}})},
                  json::array(), false),
              obj("Plain", {comp("nec_selection")}, json::array(), false),
              obj("Animated", {comp("nec_selection"), back_animation}, json::array(), false)});
    }
    StoreHandling& shop() { return *component<StoreHandling>("/Store"); }
    // The tab shown: its highlighted button and page on, its plain button off, and the other
    // tabs the reverse; -1 when the panel is in no such state.
    int shown_tab() {
        int tab = -1;
        for (int t = 0; t < 3; ++t) {
            const std::string i = std::to_string(t);
            const bool on = shown("/Store/On" + i);
            // Button and page must agree and the plain button must differ. If On1, Page1 and Off1
            // all show, on equals Off1's state and the result is -1.
            if (on != shown("/Store/Page" + i) || on == shown("/Store/Off" + i)) return -1;
            if (on) {
                // A second complete tab also means a broken state; with no tab on, the initial -1
                // stands.
                if (tab != -1) return -1;
                tab = t;
            }
        }
        return tab;
    }
};

TEST_F(StoreTest, TabsSwitchAndANumberOutsideTheTabsChangesNothing) {
    make_store();
    find("/Store")->set_active(true);
    EXPECT_EQ(shown_tab(), 0);
    shop().on_of_btn_and_panel(2);
    EXPECT_EQ(shown_tab(), 2);
    // Tabs run from 0 to 2, so 3 and -1 are the nearest numbers outside on either side. Tab 2 is
    // open before them, which would expose a fall back to tab 0.
    shop().on_of_btn_and_panel(3);
    shop().on_of_btn_and_panel(-1);
    EXPECT_EQ(shown_tab(), 2);
    // A store opened again keeps its tab.
    find("/Store")->set_active(false);
    find("/Store")->set_active(true);
    EXPECT_EQ(shown_tab(), 2);
}

TEST_F(StoreTest, BackReturnsToTheOpenerAlsoThroughTheInAppPage) {
    make_store();
    // Coins from the mode panel: the menu hands the store the mode panel.
    find("/MainPanel")->set_active(false);
    find("/ModePanel")->set_active(true);
    shop().prev_panel(find("/ModePanel"));
    find("/Store")->set_active(true);
    // The opener is hidden once the store shows, so only the store's back button can bring it up
    // again.
    find("/ModePanel")->set_active(false);
    shop().back_btn_pressed();
    EXPECT_TRUE(shown("/ModePanel"));
    EXPECT_FALSE(shown("/Store"));

    // The in-app page leads back into the store, whose back then returns to the main panel.
    find("/InApp")->set_active(true);
    component<inapp_back_controller>("/InApp")->set_pre(find("/MainPanel"));
    // Hidden so that its showing at the end comes from the store's back button. The store went
    // back to ModePanel last time; ending on MainPanel proves that the old target was not kept.
    find("/MainPanel")->set_active(false);
    component<inapp_back_controller>("/InApp")->back_btn_pressed();
    EXPECT_TRUE(shown("/Store"));
    EXPECT_FALSE(shown("/InApp"));
    shop().back_btn_pressed();
    EXPECT_TRUE(shown("/MainPanel"));
    EXPECT_FALSE(shown("/Store"));
}

TEST_F(StoreTest, PanelBackClosesAtOnceOrAfterItsAnimation) {
    make_store();
    find("/MainPanel")->set_active(false);
    find("/Plain")->set_active(true);
    component<nec_selection>("/Plain")->back_style_pressed();  // no animation: at once
    EXPECT_FALSE(shown("/Plain"));
    EXPECT_FALSE(shown("/MainPanel"));  // no return target: only closes

    find("/Animated")->set_active(true);
    component<nec_selection>("/Animated")->set_panel(find("/MainPanel"));
    component<nec_selection>("/Animated")->back_style_pressed();
    // The parameter is raised within the press itself, while the panel stays up for the animation.
    EXPECT_TRUE(component<engine::Animator>("/Animated")->get_bool("back"));
    // Still open after 13 frames and closed after 15, so the switch falls on frame 14 or 15.
    // Closing and showing the return target are both checked on each side of it, since neither may
    // run ahead of the other.
    frames(13);
    EXPECT_TRUE(shown("/Animated"));
    EXPECT_FALSE(shown("/MainPanel"));
    frames(2);
    EXPECT_FALSE(shown("/Animated"));
    EXPECT_TRUE(shown("/MainPanel"));
}

}  // namespace
