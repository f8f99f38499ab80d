// The effect's live panel drawn with GTK widgets at its layout rectangles:
// picture buttons with the plug-in's faces, sliders, their read-outs, radio
// and push buttons, texts, swatches and group frames. Each widget works the
// real panel as a person would (a click, a drag), and every widget shows
// what the panel holds after each action: a control the plug-in disables,
// checks or moves shows so.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/gimp/live_panel.h"
#include "host/run/panel_items.h"

namespace fx::gimp {

class PanelView {
public:
    // `changed` is called after each action the panel took.
    PanelView(LivePanel& live, std::function<void()> changed);
    ~PanelView();
    PanelView(const PanelView&) = delete;
    PanelView& operator=(const PanelView&) = delete;

    // A GtkFixed the size of the panel.
    GtkWidget* widget() const { return fixed_; }

    // One item of the panel, in template order, and the widget drawn for it
    // (none for a layout box or a spacer).
    struct Control {
        run::PanelItem item;
        GtkWidget* widget = nullptr;
        GtkWidget* image = nullptr;      // a picture button's face
        GtkWidget* unchecked = nullptr;  // a radio button's hidden partner, active while it is not
        PanelView* view = nullptr;
    };
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }

    // Every widget as the panel holds it now.
    void refresh();

private:
    static void onClicked(GtkWidget* widget, gpointer control);
    static void onSlid(GtkRange* range, gpointer control);
    static void onRealized(GtkWidget* widget, gpointer control);
    GtkWidget* widgetFor(Control& control);
    void show(Control& control);
    void acted(bool taken);

    LivePanel& live_;
    std::function<void()> changed_;
    GtkWidget* fixed_;
    std::vector<std::unique_ptr<Control>> controls_;
    bool refreshing_ = false;
};

}  // namespace fx::gimp
