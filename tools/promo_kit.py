"""The cross-promotion strip, the share button, the revive panel and the interstitial marks that
the menu and level generators put into their scenes, from content/data/promotion.json."""

from scene_kit import ACCENT, bind, read_data, text

TILE_W, TILE_H = 260, 84      # one game tile, reference pixels
TITLE_H = 30
STRIP_W, STRIP_H = TILE_W + 20, TILE_H + TITLE_H + 24
PANEL = "#1b3358"
MUTED = "#b8c7dd"
WHITE = "#ffffff"
GOOD = "#27ae60"


def data():
    return read_data("promotion")


def vec(x, y):
    return [x, y, 0]


def rect(amin, amax, omin=(0, 0), omax=(0, 0)):
    return {"class": "UiRect", "anchor_min": vec(*amin), "anchor_max": vec(*amax),
            "offset_min": vec(*omin), "offset_max": vec(*omax)}


def node(name, components=(), children=(), active=True, pos=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = pos
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def label(name, value, box, size, color=WHITE):
    return node(name, [box, text(value, size, color)])


def strip(name, box, games, ops, link_fields, framed=True):
    """A window onto a row of three game tiles that slides from tile to tile: Cross_Promotion on
    the strip object moves `window/content` between the stops, one tile apart. A framed strip has
    a panel and a "MORE GAMES" caption; the menu's goes without (it draws every frame, and a
    software renderer pays for each piece)."""
    tiles = []
    for k, (game, op) in enumerate(zip(games, ops)):
        x = k * TILE_W
        tiles.append(node("game_%d" % (k + 1), [
            rect((0, 0), (0, 1), (x + 6, 4), (x + TILE_W - 6, -4)),
            {"class": "Image", "color": game["color"]},
            {"class": "Button", "on_click": [bind("../../..", "Cross_Promotion", op)]}], [
            label("title", game["title"], rect((0, 0), (1, 1)), 26)]))
    content = node("content", [rect((0, 0), (0, 1), (0, 0), (TILE_W * len(games), 0))], tiles)
    promo = {"class": "Cross_Promotion", "content": "window/content",
             "Button_positions": [vec(-TILE_W * k, 0) for k in range(len(games))]}
    for field, game in zip(link_fields, games):
        promo[field] = game["link"]
    window = node("window", [rect((0, 0), (1, 1), (10, 10), (-10, -TITLE_H - 4)),
                             {"class": "Mask"}], [content])
    if not framed:
        return node(name, [box, promo], [window])
    return node(name, [box, {"class": "Image", "color": PANEL}, promo], [
        label("title", "MORE GAMES", rect((0, 1), (1, 1), (0, -TITLE_H - 4), (0, -4)), 18, MUTED),
        window])


MENU_OPS = ["Main_Menu_Game_%d_Button_Pressed" % k for k in (1, 2, 3)]
MENU_LINKS = ["Cp_MM_Button_%d_Link" % k for k in (1, 2, 3)]
GAMEPLAY_OPS = ["GamePlay_Game_%d_Button_Pressed" % k for k in (1, 2, 3)]
GAMEPLAY_LINKS = ["Cp_Gp_Button_%d_Link" % k for k in (1, 2, 3)]


def menu_strip(box):
    # It stands beside the main panel's column, so a dialog narrower than the screen would leave
    # it showing at its side: it gives way while one is up.
    out = strip("cross_promotion", box, data()["menu_games"], MENU_OPS, MENU_LINKS, framed=False)
    out["components"].append({"class": "HideUnderDialogs"})
    return out


def gameplay_strip():
    """The strip to the right of a gameplay panel."""
    box = rect((1, 0.5), (1, 0.5), (16, -STRIP_H / 2), (16 + STRIP_W, STRIP_H / 2))
    return strip("cross_promotion", box, data()["gameplay_games"], GAMEPLAY_OPS, GAMEPLAY_LINKS)


def side_button(name, caption, bindings, color, extra=()):
    """A button to the left of a gameplay panel."""
    return node(name, [rect((0, 0.5), (0, 0.5), (-16 - STRIP_W, -40), (-16, 40)),
                       {"class": "Image", "color": color},
                       {"class": "Button", "on_click": bindings}] + list(extra),
                [label("label", caption, rect((0, 0), (1, 1)), 26)])


def share_button():
    return side_button("share", "Share score", [], "#2e86de", [
        {"class": "sharesocial", "shareButton": ".", "download_link": data()["download_link"]}])


REVIVE_SECONDS = 30


def revive_panel(ui, timer):
    """The revive panel: a video, then the driving panel again with the bus back on the road and
    REVIVE_SECONDS more on the countdown (when the level has one)."""
    me = ui + "/revive_panel"
    # Back on the road: the failure panel's sound is heard again at the next failure.
    drive_on = [bind(me, "riveve_ads", "revive_again"), bind(me, "LevelRevival", "bring_back_bus"),
                bind(ui + "/fail_panel", "ResultSound", "rearm")]
    if timer:
        drive_on.append(bind(timer, "Timer", "add_time", float(REVIVE_SECONDS)))
    watch = node("watch", [rect((0.5, 0), (0.5, 0), (-170, 130), (170, 200)),
                           {"class": "Image", "color": GOOD},
                           {"class": "Button", "on_click": [
                               bind(".", "RewardedVideo", "show_rewarded_video")]},
                           {"class": "RewardedVideo", "grant": False, "on_watched": drive_on}],
                 [label("label", "Watch a video", rect((0, 0), (1, 1)), 28)])
    no = node("no_thanks", [rect((0.5, 0), (0.5, 0), (-120, 40), (120, 100)),
                            {"class": "Image", "color": "#4a5568"},
                            {"class": "Button", "on_click": [
                                bind(ui + "/fail_panel", "ShowHide", "show"),
                                bind(me, "ShowHide", "hide")]},
                            {"class": "BackKey"}],
              [label("label", "No thanks", rect((0, 0), (1, 1)), 26)])
    # A little over a fifth of the screen, so it counts as a full panel (and the driving controls
    # step back under it) on every screen shape: at exactly a fifth, rounding left them showing
    # through at 1024x768.
    return node("revive_panel", [rect((0.3, 0.24), (0.7, 0.76)),
                                 {"class": "Image", "color": "#1b3358ee"},
                                 {"class": "riveve_ads", "fail_panel": ui + "/fail_panel",
                                  "ingame_panel": ui + "/ingame_panel"},
                                 {"class": "LevelRevival"},
                                 {"class": "ShowHide", "target": "."}], [
        label("title", "REVIVE", rect((0, 1), (1, 1), (0, -90), (0, -20)), 48, ACCENT),
        label("note", "Drive on with %d more seconds" % REVIVE_SECONDS,
              rect((0, 1), (1, 1), (0, -140), (0, -95)), 24, MUTED),
        watch, no], active=False)


def _find(children, name):
    for o in children:
        if o["name"] == name:
            return o
    return None


def add_to_interface(ui_node, ui="/UI", timer=None, revive=True):
    """Puts the strip on the pause, failure and success panels of a level interface, a share
    button on the success panel, an interstitial on the failure and success panels and, with
    `revive`, a revive offer on the failure panel (`timer`: the countdown's object path)."""
    panels = ui_node["children"]

    def face(p):
        # A panel over a dimmed screen (the race's) shows its card; the strip and the side
        # buttons stand beside the card, not beside the whole screen, where they would be off it.
        return _find(p.get("children", []), "card") or p

    for name in ("pause_panel", "fail_panel", "level_success"):
        p = _find(panels, name)
        if p is None:
            continue
        face(p).setdefault("children", []).append(gameplay_strip())
        if name != "pause_panel":
            p.setdefault("components", []).append({"class": "Intersitial"})
    success = _find(panels, "level_success")
    if success is not None:
        face(success)["children"].append(share_button())
    fail = _find(panels, "fail_panel")
    if revive and fail is not None:
        comps = fail.setdefault("components", [])
        if not any(c["class"] == "ShowHide" for c in comps):
            comps.append({"class": "ShowHide", "target": "."})
        fail["children"].append(side_button("revive", "Revive", [
            bind(ui + "/revive_panel", "ShowHide", "show"),
            bind(ui + "/fail_panel", "ShowHide", "hide")], GOOD))
        panels.append(revive_panel(ui, timer))
    return ui_node
