/*
 * Draws the panel's items as GTK widgets and keeps the two in step. The constructor makes one
 * Control per item, and refresh reads the panel again and lets show bring each widget up to date.
 * A user's click or drag goes from the signal handler to the live panel, then through acted to a
 * refresh and, if the panel took it, to the changed callback. The panel holds the state and the
 * widgets only mirror it; refreshing_ keeps their own updates from coming back as actions.
 */
#include "host/gimp/panel_view.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace fx::gimp {
namespace {

// Decodes image bytes held in memory. The caller owns the reference returned; null means they
// could not be decoded.
GdkPixbuf* pixbufOf(std::span<const std::uint8_t> bytes)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns its pixbuf, so a reference of our own is needed for it to outlive the
        // loader.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// The pointer leads into the live panel's own list, so it must not be kept longer than the panel;
// null when no file has the name.
const fxrc::ResourceFile* fileNamed(const LivePanel& live, const std::string& name)
{
    const auto& files = live.files();
    const auto found = std::ranges::find_if(files, [&](const auto& f) { return f.name == name; });
    return found == files.end() ? nullptr : &*found;
}

int widthOf(const RECT& r)
{
    return r.right - r.left;
}

int heightOf(const RECT& r)
{
    return r.bottom - r.top;
}

// SS_LEFT, SS_CENTER, SS_RIGHT.
float alignmentOf(DWORD style)
{
    // The lowest two bits hold the alignment: 0 is left, as is the remaining value 3.
    switch (style & 3) {
    case 1: return 0.5f;
    case 2: return 1.0f;
    default: return 0.0f;
    }
}

}  // namespace

PanelView::PanelView(LivePanel& live, std::function<void()> changed)
    : live_(live), changed_(std::move(changed)), fixed_(gtk_fixed_new())
{
    // A new widget's reference is floating; sinking it makes the view an owner, whether or not a
    // container takes the widget.
    g_object_ref_sink(fixed_);
    // The panels are laid out for a small system font.
    gtk_rc_parse_string("style \"fx-panel\" { font_name = \"Sans 8\" }\nwidget \"*.fx-panel*\" style \"fx-panel\"\n");
    gtk_widget_set_name(fixed_, "fx-panel");
    const auto items = run::readPanel(live_.panel());
    // The first item's rectangle is taken as the size of the whole panel.
    if (!items.empty()) gtk_widget_set_size_request(fixed_, widthOf(items.front().rect), heightOf(items.front().rect));
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Signal handlers keep the control's address, so each one lives on the heap, where a
        // growing vector does not move it.
        auto control = std::make_unique<Control>(Control{.item = items[i], .view = this});
        control->widget = widgetFor(*control);
        if (control->widget != nullptr) {
            const RECT& r = control->item.rect;
            gtk_widget_set_size_request(control->widget, widthOf(r), heightOf(r));
            gtk_fixed_put(GTK_FIXED(fixed_), control->widget, r.left, r.top);
        }
        // Items without a widget are added too: refresh pairs controls with items by index.
        controls_.push_back(std::move(control));
    }
    refresh();
}

PanelView::~PanelView()
{
    // The hidden partners were put in no container, so destroying fixed_ would not reach them. All
    // widgets go here, before controls_, whose entries their handlers point to.
    for (const auto& control : controls_)
        if (control->unchecked != nullptr) {
            gtk_widget_destroy(control->unchecked);
            g_object_unref(control->unchecked);
        }
    gtk_widget_destroy(fixed_);
    g_object_unref(fixed_);
}

// Makes the widget and connects its signals; null for an item that is not drawn. State that can
// change later is set by show.
GtkWidget* PanelView::widgetFor(Control& control)
{
    const run::PanelItem& item = control.item;
    GtkWidget* widget = nullptr;
    switch (item.classCode) {
    case tsl::ClassCode::Panel: return nullptr;
    case tsl::ClassCode::None: return nullptr;
    case tsl::ClassCode::Frame:
        // A frame at most 2 pixels thick is drawn as a line: 2 by 100 gives a vertical separator,
        // 100 by 2 a horizontal one.
        if (widthOf(item.rect) <= 2) return gtk_vseparator_new();
        if (heightOf(item.rect) <= 2) return gtk_hseparator_new();
        return gtk_frame_new(item.text.empty() ? nullptr : item.text.c_str());
    case tsl::ClassCode::Text: {
        widget = gtk_label_new(item.text.c_str());
        gtk_misc_set_alignment(GTK_MISC(widget), alignmentOf(item.style), 0.5f);
        return widget;
    }
    case tsl::ClassCode::Swatch: {
        widget = gtk_event_box_new();
        if (item.swatch) {
            // GDK's colours have 16 bits a channel: times 257, 0 stays 0 and 255 becomes 65535.
            GdkColor colour{0, static_cast<guint16>(GetRValue(*item.swatch) * 257),
                            static_cast<guint16>(GetGValue(*item.swatch) * 257),
                            static_cast<guint16>(GetBValue(*item.swatch) * 257)};
            gtk_widget_modify_bg(widget, GTK_STATE_NORMAL, &colour);
            // Set for the insensitive state too, so that a disabled swatch keeps its colour.
            gtk_widget_modify_bg(widget, GTK_STATE_INSENSITIVE, &colour);
        }
        return widget;
    }
    case tsl::ClassCode::Slider: {
        const auto& s = item.slider.value_or(tsl::SliderState{0, 0, 0});
        // GTK needs a maximum above the minimum, so a range of 0 to 0 is made 0 to 1.
        widget = gtk_hscale_new_with_range(s.low, std::max<double>(s.high, s.low + 1), 1);
        gtk_scale_set_draw_value(GTK_SCALE(widget), FALSE);
        g_signal_connect(widget, "value-changed", G_CALLBACK(onSlid), &control);
        return widget;
    }
    case tsl::ClassCode::RadioButton:
        // A group of its own with a partner never shown: the panel, not GTK,
        // says which is checked.
        control.unchecked = gtk_radio_button_new(nullptr);
        g_object_ref_sink(control.unchecked);
        widget = gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(control.unchecked), item.text.c_str());
        break;
    case tsl::ClassCode::PictureButton:
        widget = gtk_button_new();
        control.image = gtk_image_new();
        gtk_container_add(GTK_CONTAINER(widget), control.image);
        break;
    case tsl::ClassCode::PushButton: widget = gtk_button_new_with_label(item.text.c_str()); break;
    }
    // Only the three kinds of button get here; the other cases have returned.
    g_signal_connect(widget, "clicked", G_CALLBACK(onClicked), &control);
    // The cursor the plug-in sets over the control (the title's help cursor).
    if (item.cursor) g_signal_connect_after(widget, "realize", G_CALLBACK(onRealized), &control);
    return widget;
}

void PanelView::show(Control& control)
{
    const run::PanelItem& item = control.item;
    GtkWidget* widget = control.widget;
    if (widget == nullptr) return;
    if (item.hasWindow) {
        gtk_widget_set_sensitive(widget, item.enabled);
        // The layout may leave a window no room: it shows nothing.
        gtk_widget_set_visible(widget, item.visible && widthOf(item.rect) > 0 && heightOf(item.rect) > 0);
    }
    switch (item.classCode) {
    case tsl::ClassCode::Text: gtk_label_set_text(GTK_LABEL(widget), item.text.c_str()); break;
    case tsl::ClassCode::Slider:
        if (item.slider) {
            // The range goes first, because GTK clamps a value to the range in force.
            gtk_range_set_range(GTK_RANGE(widget), item.slider->low,
                                std::max<int>(item.slider->high, item.slider->low + 1));
            gtk_range_set_value(GTK_RANGE(widget), item.slider->position);
        }
        break;
    case tsl::ClassCode::RadioButton:
        // GTK does not let the active button of a group be switched off directly; activating the
        // partner does it.
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(item.checked.value_or(false) ? widget : control.unchecked),
                                     TRUE);
        break;
    case tsl::ClassCode::PictureButton:
        if (item.picture) {
            const auto* file = fileNamed(live_, run::bitmapFileName(item.picture->bitmapId));
            GdkPixbuf* faces = file != nullptr ? pixbufOf(file->bytes) : nullptr;
            // Without a readable bitmap the button keeps the picture it had.
            if (faces == nullptr) break;
            // Raised, pressed, checked, side by side.
            const int face = item.checked.value_or(false) ? std::min(2, item.picture->faces - 1) : 0;
            // With three faces 20 pixels wide, a checked button takes face 2, from x = 40, and the
            // bitmap must be at least 60 wide. With two faces it takes face 1.
            const int w = item.picture->faceWidth;
            if (w > 0 && (face + 1) * w <= gdk_pixbuf_get_width(faces)) {
                GdkPixbuf* one = gdk_pixbuf_new_subpixbuf(
                    faces, face * w, 0, w, std::min(item.picture->faceHeight, gdk_pixbuf_get_height(faces)));
                gtk_image_set_from_pixbuf(GTK_IMAGE(control.image), one);
                // The image widget holds its own reference to the part, and the part one to the
                // whole bitmap, so both of ours can go.
                g_object_unref(one);
            }
            g_object_unref(faces);
        }
        break;
    default: break;
    }
}

void PanelView::refresh()
{
    // Setting a toggle or a range emits the same signals as the user's hand; the handlers return
    // at once while this is set.
    refreshing_ = true;
    const auto items = run::readPanel(live_.panel());
    for (std::size_t i = 0; i < controls_.size() && i < items.size(); ++i) {
        controls_[i]->item = items[i];
        show(*controls_[i]);
    }
    refreshing_ = false;
}

void PanelView::acted(bool taken)
{
    // Done for a refused action too, as GTK has already changed the widget and it must go back to
    // what the panel holds.
    refresh();
    if (taken && changed_) changed_();
}

void PanelView::onClicked(GtkWidget*, gpointer data)
{
    auto& control = *static_cast<Control*>(data);
    PanelView& view = *control.view;
    if (view.refreshing_) return;
    view.acted(view.live_.click(control.item.id));
}

void PanelView::onSlid(GtkRange* range, gpointer data)
{
    auto& control = *static_cast<Control*>(data);
    PanelView& view = *control.view;
    if (view.refreshing_) return;
    // GTK's value is a double and the panel's position whole: 41.6 becomes 42.
    const int position = static_cast<int>(std::lround(gtk_range_get_value(range)));
    // Movement that rounds to the position already shown is no new drag.
    if (control.item.slider && position == control.item.slider->position) return;
    view.acted(view.live_.drag(control.item.id, position));
}

// A cursor belongs to a GDK window, which exists only once the widget is realized.
void PanelView::onRealized(GtkWidget* widget, gpointer data)
{
    auto& control = *static_cast<Control*>(data);
    const auto* file = fileNamed(control.view->live_, control.item.cursor->file);
    if (file == nullptr) return;
    const auto hot = run::cursorHotSpot(file->bytes);
    GdkPixbuf* image = pixbufOf(file->bytes);
    if (image == nullptr || !hot) {
        if (image != nullptr) g_object_unref(image);
        return;
    }
    GdkCursor* cursor = gdk_cursor_new_from_pixbuf(gtk_widget_get_display(widget), image, hot->x, hot->y);
    // A GTK button has no window of its own for drawing: widget->window is its parent's, and the
    // pointer is caught by a separate event window.
    GdkWindow* window = GTK_IS_BUTTON(widget) ? gtk_button_get_event_window(GTK_BUTTON(widget)) : widget->window;
    if (window != nullptr) gdk_window_set_cursor(window, cursor);
    // The window keeps its own reference to the cursor.
    gdk_cursor_unref(cursor);
    g_object_unref(image);
}

}  // namespace fx::gimp
