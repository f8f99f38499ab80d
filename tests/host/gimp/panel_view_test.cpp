// The GIMP dialog's panel under a display (Xvfb): each effect's panel built
// with GTK widgets at its rectangles, worked through the widgets, the real
// panel following and the widgets showing what it holds. A screenshot of
// each is left in the build tree.
#include "host/gimp/panel_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "host/run/effect_options.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"

namespace fx::gimp {
namespace {

// Runs the main loop until nothing is pending, so that size allocation and redraws queued by a
// change are done before a test reads the widgets.
void settle()
{
    while (gtk_events_pending()) gtk_main_iteration();
}

struct Boxes {
    std::vector<std::string> texts;
};

// The panel in a window of its own, shown.
struct Shown {
    Shown(std::string_view effect, PixelFormat format)
        : live(effect, format, defaultValues(effect, 321),
               [this](const std::string&, const std::string& text) { boxes.texts.push_back(text); }),
          view(live, [this] { ++changes; }), window(gtk_window_new(GTK_WINDOW_TOPLEVEL))
    {
        gtk_container_add(GTK_CONTAINER(window), view.widget());
        gtk_widget_show_all(window);
        view.refresh();
        settle();
    }
    // Destroying a GTK container destroys its children. The view's widget is taken out first,
    // because view is destroyed only after this body and must not find its widgets gone with the
    // window.
    ~Shown()
    {
        gtk_container_remove(GTK_CONTAINER(window), view.widget());
        gtk_widget_destroy(window);
    }

    // Entries without a widget are passed over, so a result can be used as a widget at once. The
    // pointer belongs to the view; null means no such control.
    const PanelView::Control* control(WORD id) const
    {
        for (const auto& c : view.controls())
            if (c->item.id == id && c->widget != nullptr) return c.get();
        return nullptr;
    }

    // The order of these members matters. The callback given to live writes to boxes and the one
    // given to view counts in changes, so both must be built before their users and destroyed
    // after them; view likewise refers to live.
    Boxes boxes;
    LivePanel live;
    int changes = 0;
    PanelView view;
    GtkWidget* window;
};

// Copies the picture without the padding at the end of its rows. A row of 5 pixels with 3 channels
// has 15 bytes but may take a stride of 16, and comparing the spare byte could make equal pictures
// differ.
std::vector<std::uint8_t> pixelsOf(GdkPixbuf* pixbuf)
{
    std::vector<std::uint8_t> bytes;
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y)
        bytes.insert(bytes.end(), data + y * stride, data + y * stride + gdk_pixbuf_get_width(pixbuf) * channels);
    return bytes;
}

// Which of a picture button's faces its image shows; -1 for none.
int faceShown(const Shown& shown, const PanelView::Control& control)
{
    GdkPixbuf* image = gtk_image_get_pixbuf(GTK_IMAGE(control.image));
    const auto& picture = *control.item.picture;
    const auto& files = shown.live.files();
    const auto file =
        std::ranges::find_if(files, [&](const auto& f) { return f.name == run::bitmapFileName(picture.bitmapId); });
    // An image without a pixbuf or a bitmap not among the panel's files gives -1, the same as a
    // picture that matches no face.
    if (image == nullptr || file == files.end()) return -1;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    gdk_pixbuf_loader_write(loader, file->bytes.data(), file->bytes.size(), nullptr);
    // Closing tells the loader that the data is complete, so the pixbuf is finished before it is
    // cut up.
    gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* faces = gdk_pixbuf_loader_get_pixbuf(loader);
    int found = -1;
    // The faces lie side by side in one bitmap: with a faceWidth of 20, face 2 starts at x = 40.
    // The height is capped at the bitmap's own, since a sub-pixbuf may not reach outside its
    // source. The first face with equal pixels ends the search.
    for (int face = 0; face < picture.faces && found < 0; ++face) {
        GdkPixbuf* one = gdk_pixbuf_new_subpixbuf(faces, face * picture.faceWidth, 0, picture.faceWidth,
                                                  std::min(picture.faceHeight, gdk_pixbuf_get_height(faces)));
        if (pixelsOf(one) == pixelsOf(image)) found = face;
        g_object_unref(one);
    }
    // The loader owns the pixbuf with the faces, so it is released only after the last comparison,
    // and the faces are not released on their own.
    g_object_unref(loader);
    return found;
}

// Every widget shows what the panel's window holds now.
void expectViewFollowsPanel(const Shown& shown, const std::string& what)
{
    for (const auto& c : shown.view.controls()) {
        // The panel's window is found by id, so an entry without an id or a window gets 0 here and
        // is skipped below, as is id 0xFFFF.
        const HWND hwnd = c->item.id != 0 && c->item.hasWindow ? GetDlgItem(shown.live.panel(), c->item.id) : 0;
        if (c->widget == nullptr || hwnd == 0 || c->item.id == 0xFFFF) continue;
        const auto at = what + ", control " + std::to_string(c->item.id);
        EXPECT_EQ(gtk_widget_is_sensitive(c->widget) != FALSE, IsWindowEnabled(hwnd) != 0) << at;
        // sliderState gives a value only for sliders, so this also decides whether the widget may
        // be treated as a range.
        if (const auto slider = tsl::sliderState(hwnd)) {
            EXPECT_EQ(gtk_range_get_value(GTK_RANGE(c->widget)), slider->position) << at;
        }
        if (c->item.classCode == tsl::ClassCode::RadioButton) {
            EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(c->widget)) != FALSE,
                      tsl::buttonChecked(hwnd).value_or(false))
                << at;
        }
        if (c->item.classCode == tsl::ClassCode::PictureButton && c->item.picture) {
            // Face 0 has to show exactly when the panel's button is unchecked; which other face a
            // checked button shows is not compared.
            EXPECT_EQ(faceShown(shown, *c) == 0, !tsl::buttonChecked(hwnd).value_or(false)) << at;
        }
        if (c->item.classCode == tsl::ClassCode::Text) {
            std::array<char, 256> text{};
            GetWindowText(hwnd, text.data(), static_cast<INT>(text.size()));
            EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(c->widget)), text.data()) << at;
        }
    }
}

// The parameter is an effect's name, so each TEST_P below runs once for each effect that fx knows.
class PanelViewTest : public testing::TestWithParam<std::string> {};

TEST_P(PanelViewTest, EveryControlSitsAtItsRectangle)
{
    const Shown shown(GetParam(), PixelFormat::Rgb);
    // In GTK 2 the allocation of a widget without its own window is relative to the enclosing
    // GdkWindow. The view's origin is subtracted so that the rest can be compared with the panel's
    // rectangles.
    const GtkAllocation origin = shown.view.widget()->allocation;
    int placed = 0;
    for (const auto& c : shown.view.controls()) {
        // Frames are left out here and in the count of windows below; leaving them out in one
        // place only would make the two totals differ.
        if (c->widget == nullptr || c->item.classCode == tsl::ClassCode::Frame) continue;
        const GtkAllocation& a = c->widget->allocation;
        const RECT& r = c->item.rect;
        // Counted before the check for an empty rectangle, because a control without room still
        // has a window in the panel's tree.
        ++placed;
        // GTK allocates at least one pixel each way, so an empty rectangle cannot be matched by
        // size and the widget has to be hidden instead.
        if (r.right == r.left || r.bottom == r.top) {
            EXPECT_FALSE(gtk_widget_get_visible(c->widget)) << "control " << c->item.id << " has no room";
            continue;
        }
        EXPECT_EQ((std::array{a.x - origin.x, a.y - origin.y, a.width, a.height}),
                  (std::array<int, 4>{r.left, r.top, r.right - r.left, r.bottom - r.top}))
            << "control " << c->item.id << " (" << tsl::classLabel(c->item.classCode) << ")";
    }
    // Every window of the panel has its widget.
    int windows = 0;
    // Each node adds 1 when all the conditions hold and 0 otherwise.
    for (const auto& node : tsl::panelTree(shown.live.panel()))
        windows += node.hwnd != 0 && node.classCode != tsl::ClassCode::None &&
                   node.classCode != tsl::ClassCode::Panel && node.classCode != tsl::ClassCode::Frame;
    EXPECT_EQ(placed, windows);
    expectViewFollowsPanel(shown, "as opened");
}

TEST_P(PanelViewTest, ChoiceButtonsCheckWhatThePanelChecks)
{
    Shown shown(GetParam(), PixelFormat::Rgb);
    const auto rows = run::optionsOf(GetParam());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The choices in reverse, so that each click changes the panel.
        for (auto choice = rows[r]->choices.rbegin(); choice != rows[r]->choices.rend(); ++choice) {
            const auto* control = shown.control(choice->buttonId);
            ASSERT_NE(control, nullptr) << choice->value;
            // One click must report one change. Choosing a radio button also toggles the one it
            // releases, so a view that passed on both signals would raise the count by 2.
            const int before = shown.changes;
            gtk_button_clicked(GTK_BUTTON(control->widget));
            settle();
            EXPECT_EQ(shown.changes, before + 1) << choice->value;
            EXPECT_TRUE(tsl::buttonChecked(GetDlgItem(shown.live.panel(), choice->buttonId)).value_or(false))
                << choice->value;
            // The rows of the values stand in the same order as optionsOf, so r picks the same
            // option in both.
            EXPECT_EQ(shown.live.values().rows[r], choice->value);
            expectViewFollowsPanel(shown, std::string(choice->value));
        }
    }
}

TEST_P(PanelViewTest, SlidersMoveThePanelsSliders)
{
    Shown shown(GetParam(), PixelFormat::Rgb);
    const auto rows = run::optionsOf(GetParam());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r]->isSlider()) continue;
        const auto* control = shown.control(rows[r]->sliderId);
        ASSERT_NE(control, nullptr) << rows[r]->name;
        // A slider the panel has disabled cannot be moved by a user, so it is not tried.
        if (!gtk_widget_is_sensitive(control->widget)) continue;
        // A third of the way into the range, by integer division: 0 to 100 gives 33, and -100 to
        // 100 gives -100 + 66 = -34.
        const int value = rows[r]->helpMin + (rows[r]->helpMax - rows[r]->helpMin) / 3;
        gtk_range_set_value(GTK_RANGE(control->widget), value);
        settle();
        EXPECT_EQ(tsl::sliderState(GetDlgItem(shown.live.panel(), rows[r]->sliderId))->position, value)
            << rows[r]->name;
        expectViewFollowsPanel(shown, std::string(rows[r]->name));
    }
}

TEST_P(PanelViewTest, TitleShowsTheHelpTextUnderTheHelpCursor)
{
    Shown shown(GetParam(), PixelFormat::Rgb);
    const auto* title = shown.control(30000);
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->item.cursor.has_value());
    // A GtkButton takes its pointer events through a separate input-only window, so the cursor is
    // looked for there and not on the window it is drawn in.
    GdkWindow* window = gtk_button_get_event_window(GTK_BUTTON(title->widget));
    EXPECT_NE(gdk_window_get_cursor(window), nullptr);
    gtk_button_clicked(GTK_BUTTON(title->widget));
    settle();
    // The click goes through the live panel, whose message callback puts the text in boxes;
    // exactly one box may come of it.
    ASSERT_EQ(shown.boxes.texts.size(), 1u);
    EXPECT_GT(shown.boxes.texts[0].size(), 40u);
}

TEST_P(PanelViewTest, ScreenshotIsLeftInTheBuildTree)
{
    const Shown shown(GetParam(), PixelFormat::Rgb);
    // The drawing is forced to finish here, since the copy below is taken from the window's own
    // pixels and would miss whatever was still queued.
    gtk_widget_queue_draw(shown.window);
    gdk_window_process_all_updates();
    settle();
    const GtkAllocation& a = shown.window->allocation;
    // With no destination given, GTK makes a new pixbuf that the caller owns, hence the unref
    // after saving.
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_drawable(nullptr, shown.window->window, nullptr, 0, 0, 0, 0, a.width, a.height);
    ASSERT_NE(shot, nullptr);
    std::filesystem::create_directories(FX_SCREENSHOT_DIR);
    const auto file = std::filesystem::path(FX_SCREENSHOT_DIR) / ("gimp-" + GetParam() + ".png");
    EXPECT_TRUE(gdk_pixbuf_save(shot, file.c_str(), "png", nullptr, nullptr));
    g_object_unref(shot);
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

// The effect's name becomes the last part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Effects, PanelViewTest, testing::ValuesIn(run::knownEffectNames()),
                         [](const auto& info) { return info.param; });

TEST(PanelView, GreyImagesDisableWhatThePanelDisables)
{
    Shown shown("threshold", PixelFormat::Grey);
    for (const WORD id : {11600, 11601}) {
        const auto* control = shown.control(id);
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(gtk_widget_is_sensitive(control->widget)) << id;
        // gtk_button_clicked emits its signal even on an insensitive button. The check after the
        // loop therefore also shows that view and panel still agree after such clicks.
        gtk_button_clicked(GTK_BUTTON(control->widget));
    }
    expectViewFollowsPanel(shown, "grey");
}

TEST(PanelView, LockedSlidersMoveTogether)
{
    Shown shown("threshold", PixelFormat::Rgb);
    gtk_range_set_value(GTK_RANGE(shown.control(11301)->widget), 40);
    settle();
    for (const WORD id : {11301, 11303, 11305})
        EXPECT_EQ(gtk_range_get_value(GTK_RANGE(shown.control(id)->widget)), 40) << id;
    // While the sliders are locked their common value stands in the first row alone and the other
    // rows stay 0. Filling both would be refused, as --level and --red-cyan exclude each other.
    EXPECT_EQ(shown.live.values().rows, (std::vector<std::string>{"40", "0", "0", "0"}));
    // Unlocked, one moves alone and the rows say so.
    gtk_button_clicked(GTK_BUTTON(shown.control(11600)->widget));
    gtk_range_set_value(GTK_RANGE(shown.control(11303)->widget), 70);
    settle();
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(shown.control(11301)->widget)), 40);
    // The first row is back at 0 and the sliders have rows of their own: 40 kept from the locked
    // move, 70 just set, and 40 again.
    EXPECT_EQ(shown.live.values().rows, (std::vector<std::string>{"0", "40", "70", "40"}));
    expectViewFollowsPanel(shown, "unlocked");
}

TEST(PanelView, ActionsOutliveANewSeed)
{
    Shown shown("wave", PixelFormat::Rgb);
    gtk_button_clicked(GTK_BUTTON(shown.control(209)->widget));
    gtk_range_set_value(GTK_RANGE(shown.control(206)->widget), 12);
    settle();
    const auto before = shown.live.values();
    // The seed changes on the live panel and not through a widget, so the view is refreshed by
    // hand. The button's "horizontal" and the slider's 12 must still be there afterwards.
    shown.live.setSeed(before.seed + 1);
    shown.view.refresh();
    EXPECT_EQ(shown.live.values().rows, before.rows);
    EXPECT_EQ(shown.live.values().seed, before.seed + 1);
    EXPECT_EQ(before.rows, (std::vector<std::string>{"horizontal", "smooth", "12"}));
    expectViewFollowsPanel(shown, "reopened");
}

}  // namespace
}  // namespace fx::gimp

// The program has its own main because GTK must be initialised before the first widget is built.
// GoogleTest takes its flags out of argv first and leaves the rest to GTK.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Unlike gtk_init, this returns false when no display can be opened, which leaves room for a
    // message and a failing exit status.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
