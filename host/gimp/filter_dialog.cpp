/*
 * Shows the effect's panel beside a preview and gives back the values chosen. A change of value
 * invalidates the preview, whose signal leads to draw(); that asks result() for the pixels of the
 * current values and shows the source until they exist. result() starts a process for values not
 * yet run, and a timer polls it, stores the reply and draws again. The signals and the timer are
 * handled on GTK's main loop, so the state they share needs no lock.
 */
#include "host/gimp/filter_dialog.h"

#include <libgimp/gimpui.h>

#include <gegl.h>

#include <memory>

#include <fmt/format.h>

#include "host/gimp/drawable_filter.h"
#include "host/gimp/drawable_pixels.h"
#include "host/gimp/filter_run.h"
#include "host/gimp/live_panel.h"
#include "host/gimp/panel_view.h"
#include "host/gimp/preview_process.h"
#include "host/gimp/procedures.h"
#include "host/run/effect_list.h"
#include "host/run/effect_options.h"
#include "host/run/pixel_layouts.h"
#include "host/run/seed_range.h"

namespace fx::gimp {
namespace {

GimpImageType imageTypeOf(run::PixelLayout layout)
{
    switch (layout) {
    case run::PixelLayout::Grey: return GIMP_GRAY_IMAGE;
    case run::PixelLayout::GreyAlpha: return GIMP_GRAYA_IMAGE;
    case run::PixelLayout::Rgb: return GIMP_RGB_IMAGE;
    case run::PixelLayout::Rgba: return GIMP_RGBA_IMAGE;
    }
    return GIMP_RGB_IMAGE;
}

// `area` of `pixels`, rows packed.
std::vector<guchar> cropped(const run::Pixels& pixels, const Area& area)
{
    const auto channels = static_cast<std::size_t>(run::channelsOf(pixels.layout));
    const std::size_t stride = static_cast<std::size_t>(pixels.width) * channels;
    // A cropped row is shorter than the source's: 50 pixels out of 200, at three channels, copy
    // 150 bytes and step 600 in the source.
    const std::size_t row = static_cast<std::size_t>(area.width) * channels;
    std::vector<guchar> bytes(row * static_cast<std::size_t>(area.height));
    for (int y = 0; y < area.height; ++y)
        std::copy_n(pixels.bytes.begin() + static_cast<std::ptrdiff_t>((area.y + y) * stride + area.x * channels), row,
                    bytes.begin() + static_cast<std::ptrdiff_t>(y * row));
    return bytes;
}

// The selection's mask over `area` of the drawable; nothing without a selection.
std::optional<std::vector<guchar>> selectionMask(gint32 drawable, const Area& area)
{
    const gint32 image = gimp_item_get_image(drawable);
    if (gimp_selection_is_empty(image)) return std::nullopt;
    gint offsetX = 0;
    gint offsetY = 0;
    gimp_drawable_offsets(drawable, &offsetX, &offsetY);
    GeglBuffer* selection = gimp_drawable_get_buffer(gimp_image_get_selection(image));
    std::vector<guchar> mask(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height));
    // The selection lies in image coordinates and the area in the drawable's: for a layer at (30,
    // 20), the area's corner (10, 5) is read at (40, 25).
    const GeglRectangle rect{area.x + offsetX, area.y + offsetY, area.width, area.height};
    // One byte for each pixel, whatever precision the selection is held in, so the width serves as
    // the stride.
    gegl_buffer_get(selection, &rect, 1.0, babl_format("Y u8"), mask.data(), area.width, GEGL_ABYSS_NONE);
    g_object_unref(selection);
    return mask;
}

// Owns the widgets, the source pixels and at most one preview run. Signal handlers and the timer
// hold a plain pointer to the object, hence no copying, and the destructor has to silence them.
class FilterDialog {
public:
    // The members are set in the order of their declaration: source_ comes before area_, which
    // falls back on its size, and before live_, which needs its layout. If live_ refuses the start
    // values it throws before any widget is made, so runDialog can simply build another dialog.
    FilterDialog(gint32 drawable, std::string_view effect, const FilterValues& start)
        : drawable_(drawable), effect_(effect), source_(readDrawable(drawable)),
          area_(selectedArea(drawable).value_or(Area{0, 0, source_.width, source_.height})),
          live_(effect, run::formatOf(source_.layout), start,
                [this](const std::string& caption, const std::string& text) { showBox(caption, text); })
    {
        const std::string title = run::effectTitle(effect);
        dialog_ = gimp_dialog_new(title.c_str(), "fx", nullptr, GtkDialogFlags(0), gimp_standard_help_func,
                                  procedureName(effect).c_str(), "_Cancel", GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK,
                                  nullptr);
        gimp_window_set_transient(GTK_WINDOW(dialog_));
        GtkWidget* columns = gtk_hbox_new(FALSE, 12);
        gtk_container_set_border_width(GTK_CONTAINER(columns), 12);
        gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), columns, TRUE, TRUE, 0);

        preview_ = gimp_drawable_preview_new_from_drawable_id(drawable);
        gtk_box_pack_start(GTK_BOX(columns), preview_, TRUE, TRUE, 0);
        g_signal_connect(preview_, "invalidated", G_CALLBACK(onInvalidated), this);

        GtkWidget* side = gtk_vbox_new(FALSE, 8);
        gtk_box_pack_start(GTK_BOX(columns), side, FALSE, FALSE, 0);
        view_ = std::make_unique<PanelView>(live_, [this] { gimp_preview_invalidate(GIMP_PREVIEW(preview_)); });
        gtk_box_pack_start(GTK_BOX(side), view_->widget(), FALSE, FALSE, 0);
        if (run::usesSeed(effect)) addSeedRow(side);
        // result() writes to this label, so it is made before the dialog is shown and can ask to
        // be drawn.
        notice_ = gtk_label_new(nullptr);
        gtk_label_set_line_wrap(GTK_LABEL(notice_), TRUE);
        gtk_box_pack_start(GTK_BOX(side), notice_, FALSE, FALSE, 0);
        gtk_widget_show_all(dialog_);
        view_->refresh();
    }

    ~FilterDialog()
    {
        // The timer goes first, as it would call into this object. The view goes while the widgets
        // it was built with still exist; destroying the dialog then takes its children along.
        stopPreview();
        view_.reset();
        gtk_widget_destroy(dialog_);
    }

    FilterDialog(const FilterDialog&) = delete;
    FilterDialog& operator=(const FilterDialog&) = delete;

    std::optional<FilterValues> run()
    {
        // Drawing, polling and the handlers all run inside this call. Closing the window counts as
        // a cancel, like any response but OK.
        if (gimp_dialog_run(GIMP_DIALOG(dialog_)) != GTK_RESPONSE_OK) return std::nullopt;
        return live_.values();
    }

private:
    void addSeedRow(GtkWidget* box)
    {
        GtkWidget* row = gtk_hbox_new(FALSE, 6);
        gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Seed"), FALSE, FALSE, 0);
        seed_ = gtk_spin_button_new_with_range(0, run::kMostSeed, 1);
        // Set before the handler is connected, so that the starting seed does not count as a
        // change.
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(seed_), live_.seed());
        gtk_box_pack_start(GTK_BOX(row), seed_, FALSE, FALSE, 0);
        g_signal_connect(seed_, "value-changed", G_CALLBACK(onSeed), this);
        GtkWidget* reroll = gtk_button_new_with_mnemonic("_New seed");
        g_signal_connect(reroll, "clicked", G_CALLBACK(onReroll), this);
        gtk_box_pack_start(GTK_BOX(row), reroll, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    }

    void showBox(const std::string& caption, const std::string& text)
    {
        // The texts go through "%s", so a percent sign in them is not read as a format.
        GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(dialog_), GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                                "%s", caption.c_str());
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", text.c_str());
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
    }

    // The finished result of the current values; else nothing, and their
    // run is started unless it is already going. Another run still going is
    // cancelled: its values are no longer shown.
    const run::Pixels* result()
    {
        const FilterValues values = live_.values();
        // A failed run is remembered as well: its message is shown again, and redrawing does not
        // start it anew. Going from values A to B and back to A while B still runs cancels B and
        // shows A's result at once.
        if (finished_ && *finished_ == values) {
            stopPreview();
            gtk_label_set_text(GTK_LABEL(notice_), failure_.c_str());
            return result_ ? &*result_ : nullptr;
        }
        // Scrolling the preview also draws; the run going on for these same values is left alone.
        if (running_ && runningValues_ == values) return nullptr;
        stopPreview();
        gchar* name = gimp_item_get_name(drawable_);
        const FilterRun filter{effect_, values, area_, name != nullptr ? name : "drawable"};
        g_free(name);
        try {
            // The preview process is started from the running plug-in's own executable.
            running_ = std::make_unique<PreviewProcess>("/proc/self/exe", filter, source_);
            runningValues_ = values;
            // Set only once the process exists, as onWatch uses running_ unchecked. If the start
            // throws, there is no timer and running_ stays empty.
            watch_ = g_timeout_add(50, onWatch, this);
            gtk_label_set_text(GTK_LABEL(notice_), "Previewing...");
        } catch (...) {
            // Kept as the outcome of these values, so the next draw shows the message instead of
            // trying again.
            finish(values, failureMessage(std::current_exception()));
        }
        return nullptr;
    }

    void finish(const FilterValues& values, PreviewReply reply)
    {
        // Once finished_ is set, an empty result_ means that the run failed. Both old outcomes are
        // cleared first, so a success leaves no earlier message behind.
        finished_ = values;
        result_.reset();
        failure_.clear();
        if (auto* pixels = std::get_if<run::Pixels>(&reply))
            result_ = std::move(*pixels);
        else
            failure_ = std::get<std::string>(reply);
        gtk_label_set_text(GTK_LABEL(notice_), failure_.c_str());
    }

    void stopPreview()
    {
        // The timer is removed before the process it polls. Zero stands for no timer, which makes
        // a second call harmless.
        if (watch_ != 0) g_source_remove(watch_);
        watch_ = 0;
        running_.reset();
    }

    // A finished run's result is drawn at once (when the preview is on).
    static gboolean onWatch(gpointer data)
    {
        auto& self = *static_cast<FilterDialog*>(data);
        auto reply = self.running_->takeReply();
        if (!reply) return G_SOURCE_CONTINUE;
        // Returning G_SOURCE_REMOVE ends this timer. Its id is cleared beforehand because draw()
        // below reaches stopPreview(), which would otherwise remove the same source itself.
        self.watch_ = 0;
        self.running_.reset();
        self.finish(self.runningValues_, std::move(*reply));
        // With the preview switched off the result is still stored, and the next draw finds it.
        if (gimp_preview_get_update(GIMP_PREVIEW(self.preview_))) self.draw();
        return G_SOURCE_REMOVE;
    }

    void draw()
    {
        Area shown;
        gimp_preview_get_position(GIMP_PREVIEW(preview_), &shown.x, &shown.y);
        gimp_preview_get_size(GIMP_PREVIEW(preview_), &shown.width, &shown.height);
        // Clips the view to the drawable: 200 pixels shown from x 900 of a drawable 1000 wide
        // become 100. cropped() relies on this, as it checks no bounds. With nothing left to show,
        // the return below comes before result(), so no run is started.
        shown.width = std::min(shown.width, source_.width - shown.x);
        shown.height = std::min(shown.height, source_.height - shown.y);
        if (shown.width <= 0 || shown.height <= 0 || shown.x < 0 || shown.y < 0) return;
        const run::Pixels* after = result();
        auto* area = GIMP_PREVIEW_AREA(gimp_preview_get_area(GIMP_PREVIEW(preview_)));
        const GimpImageType type = imageTypeOf(source_.layout);
        const gint stride = shown.width * run::channelsOf(source_.layout);
        const auto before = cropped(source_, shown);
        if (after == nullptr) {
            gimp_preview_area_draw(area, 0, 0, shown.width, shown.height, type, before.data(), stride);
            return;
        }
        const auto pixels = cropped(*after, shown);
        // The mask mixes the two pictures pixel by pixel: 0 keeps the source, 255 shows the
        // result, and values between blend them, as a feathered selection does. Without a
        // selection the result is drawn whole.
        if (const auto mask = selectionMask(drawable_, shown))
            gimp_preview_area_mask(area, 0, 0, shown.width, shown.height, type, before.data(), stride, pixels.data(),
                                   stride, mask->data(), shown.width);
        else
            gimp_preview_area_draw(area, 0, 0, shown.width, shown.height, type, pixels.data(), stride);
    }

    static void onInvalidated(GtkWidget*, gpointer self) { static_cast<FilterDialog*>(self)->draw(); }

    // Takes both typed seeds and those of onReroll. Invalidating the preview leads to draw(),
    // where the new seed makes the values differ from the finished ones and starts a run.
    static void onSeed(GtkSpinButton* spin, gpointer data)
    {
        auto& self = *static_cast<FilterDialog*>(data);
        self.live_.setSeed(gtk_spin_button_get_value_as_int(spin));
        self.view_->refresh();
        gimp_preview_invalidate(GIMP_PREVIEW(self.preview_));
    }

    static void onReroll(GtkButton*, gpointer data)
    {
        auto& self = *static_cast<FilterDialog*>(data);
        // Draws until the seed differs: the spin button signals only a changed value, so an equal
        // one would make the button seem to do nothing.
        std::int32_t next = self.live_.seed();
        while (next == self.live_.seed()) next = run::drawSeed();
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(self.seed_), next);
    }

    gint32 drawable_;
    // A view, not a copy: the caller's text must outlive the dialog.
    std::string_view effect_;
    // Read once when the dialog opens; the previews and the unprocessed picture both come from it.
    run::Pixels source_;
    Area area_;
    LivePanel live_;
    GtkWidget* dialog_ = nullptr;
    GtkWidget* preview_ = nullptr;
    GtkWidget* seed_ = nullptr;
    GtkWidget* notice_ = nullptr;
    std::unique_ptr<PanelView> view_;
    // The last finished run (its result or its failure's message), and the
    // one going on.
    std::optional<FilterValues> finished_;
    std::optional<run::Pixels> result_;
    std::string failure_;
    std::unique_ptr<PreviewProcess> running_;
    // Has a meaning only while running_ is set.
    FilterValues runningValues_;
    guint watch_ = 0;
};

}  // namespace

std::optional<FilterValues> runDialog(gint32 drawable, std::string_view effect, const FilterValues& start)
{
    // Must come before the first widget is made.
    gimp_ui_init("fx", TRUE);
    // Values the last run took may not suit this drawable (Unlock on a grey
    // one): the dialog then opens at the panel's defaults.
    std::unique_ptr<FilterDialog> dialog;
    try {
        dialog = std::make_unique<FilterDialog>(drawable, effect, start);
    } catch (const run::SettingRefused&) {
        // The seed is kept, since only the panel's settings fall back. A second refusal, or
        // another kind of exception, goes to the caller.
        dialog = std::make_unique<FilterDialog>(drawable, effect, defaultValues(effect, start.seed));
    }
    return dialog->run();
}

}  // namespace fx::gimp
