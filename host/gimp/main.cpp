// The GIMP plug-in program: fx's effects as filters under Filters > fx.
#include <libgimp/gimp.h>

#include <gegl.h>

#include <span>
#include <string>

#include "host/gimp/drawable_filter.h"
#include "host/gimp/filter_dialog.h"
#include "host/gimp/filter_run.h"
#include "host/gimp/filter_values.h"
#include "host/gimp/last_values.h"
#include "host/gimp/preview_worker.h"
#include "host/gimp/procedures.h"
#include "host/run/seed_range.h"

namespace {

// GIMP calls this to learn which procedures the program offers, and run when one of them is
// invoked.
void query()
{
    fx::gimp::installProcedures();
}

// The settings a run mode works with: the arguments' without interaction,
// else the last ones kept (the panel's defaults before any run).
fx::gimp::FilterValues startingValues(std::string_view effect, GimpRunMode mode, std::span<const GimpParam> params)
{
    if (mode == GIMP_RUN_NONINTERACTIVE) return fx::gimp::valuesOfArguments(effect, params);
    if (auto last = fx::gimp::lastValues(effect)) return *last;
    return fx::gimp::defaultValues(effect, fx::run::drawSeed());
}

void run(const gchar* name, gint nparams, const GimpParam* param, gint* nreturn_vals, GimpParam** return_vals)
{
    // GIMP reads the return values after this function has returned, so they and the message text
    // they point to need static storage.
    static GimpParam values[2];
    static std::string message;
    *nreturn_vals = 1;
    *return_vals = values;
    // The status comes first and stands at success until something changes it; fail adds the text
    // as a second value.
    values[0].type = GIMP_PDB_STATUS;
    values[0].data.d_status = GIMP_PDB_SUCCESS;
    const auto fail = [&](GimpPDBStatusType status, std::string text) {
        message = std::move(text);
        values[0].data.d_status = status;
        values[1].type = GIMP_PDB_STRING;
        values[1].data.d_string = message.data();
        *nreturn_vals = 2;
    };

    const auto effect = fx::gimp::effectOfProcedure(name);
    // The mode is read from params[0] and the drawable from params[2], so fewer than three
    // arguments are turned away before any is touched.
    if (!effect || nparams < 3) return fail(GIMP_PDB_CALLING_ERROR, "this plug-in has no such procedure");
    const std::span<const GimpParam> params(param, static_cast<std::size_t>(nparams));
    const auto mode = static_cast<GimpRunMode>(params[0].data.d_int32);
    const gint32 drawable = params[2].data.d_drawable;
    // GEGL has to be initialised before its buffers are used.
    gegl_init(nullptr, nullptr);

    try {
        fx::gimp::FilterValues chosen = startingValues(*effect, mode, params);
        // Only the interactive mode asks; a repeat with the last values goes straight to applying.
        if (mode == GIMP_RUN_INTERACTIVE) {
            auto confirmed = fx::gimp::runDialog(drawable, *effect, chosen);
            if (!confirmed) {
                // A cancelled dialog leaves the drawable unfiltered and the kept values as they
                // were.
                values[0].data.d_status = GIMP_PDB_CANCEL;
                return;
            }
            chosen = *confirmed;
        }
        fx::gimp::applyFilter(drawable, *effect, chosen);
        // Comes after applying, so that settings whose run threw do not replace the last ones.
        fx::gimp::keepValues(*effect, chosen);
    } catch (const fx::run::SettingRefused& e) {
        // A script gets the text in the return values only; with a user present it is shown as
        // well.
        if (mode != GIMP_RUN_NONINTERACTIVE) gimp_message(e.what());
        return fail(GIMP_PDB_CALLING_ERROR, e.what());
    } catch (...) {
        const auto text = fx::gimp::failureMessage(std::current_exception());
        if (mode != GIMP_RUN_NONINTERACTIVE) gimp_message(text.c_str());
        return fail(GIMP_PDB_EXECUTION_ERROR, text);
    }
    if (mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
}

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

}  // namespace

int main(int argc, char* argv[])
{
    // Checked before gimp_main, which expects the arguments GIMP itself starts a plug-in with; a
    // preview worker talks over its two descriptors instead.
    if (argc == 2 && argv[1] == fx::gimp::kPreviewWorkerArgument)
        return fx::gimp::servePreview(fx::gimp::kPreviewChannelFd, fx::gimp::kPreviewCancelFd);
    return gimp_main(&PLUG_IN_INFO, argc, argv);
}
